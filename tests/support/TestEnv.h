#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

// Base fixture: every test gets a fresh temporary HOME and XDG folders and a fresh
// shared Defaults, so nothing touches the real home and tests run in parallel.
class NorvaneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const { return m_home; }
    QString dataHome() const; // $XDG_DATA_HOME
    QString configHome() const; // $XDG_CONFIG_HOME
    QString tempPath(const QString &name) const; // a path inside the test's own folder

    // Writes a file (parents created); fails the test when it cannot.
    static void writeFile(const QString &path, const QByteArray &bytes);
    static QByteArray readFile(const QString &path);

    // A meeting folder under `root` with the given files (name -> bytes).
    static QString makeMeetingFolder(
        const QString &root, const QString &id, const QMap<QString, QByteArray> &files = {});

private:
    QTemporaryDir m_dir;
    QString m_home;
};

// Points HOME, the XDG folders (the runtime one 0700) and the session bus address into
// `folder`; the bus address leads nowhere. Every test process and every fixture test runs so.
void isolateEnvironment(const QString &folder);

// A test program's first step: the locale and time zone every test expects, and a private home
// for the whole process in `root` (so that tests outside the NorvaneTest fixture, which gives
// each test its own, never read or write the real one). False, said, when `root` is unusable.
[[nodiscard]] bool prepareTestProcess(const QTemporaryDir &root);

// Runs the event loop until `done` holds or the time runs out; returns whether it held.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
