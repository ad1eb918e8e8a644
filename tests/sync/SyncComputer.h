#pragma once

#include "tests/support/SyncTestServer.h"
#include "tests/support/TestEnv.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

// One computer of a two-computer test: a norvane-sync-host process with its own home and storage
// root. A command goes in; its answer ("ok" or "error …") comes back with the lines before it.
class SyncComputer
{
public:
    SyncComputer(
        const QString &home, const SyncTestServer::Account &account, const QString &device, const QByteArray &key)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(NORVANE_SYNC_HOST),
            {home, account.role, account.password, device, QString::fromLatin1(key.toBase64())});
    }
    ~SyncComputer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(30'000))
            m_process.kill();
    }
    SyncComputer(const SyncComputer &) = delete;
    SyncComputer &operator=(const SyncComputer &) = delete;

    bool started() { return m_process.waitForStarted(); }
    // A command written, its answer not waited for.
    void send(const QString &command) { m_process.write((command + QLatin1Char('\n')).toUtf8()); }
    // Ends the process at once (SIGKILL), wherever it is, and waits for it to be gone.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30'000);
    }
    // The output so far, read now.
    QString output()
    {
        m_buffer += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_buffer;
    }
    // The lines printed for the command, its answer last.
    QStringList run(const QString &command)
    {
        m_process.write((command + QLatin1Char('\n')).toUtf8());
        QStringList lines;
        const bool answered = waitUntil(
            [&] {
                m_buffer += QString::fromUtf8(m_process.readAllStandardOutput());
                qsizetype end;
                while ((end = m_buffer.indexOf(QLatin1Char('\n'))) >= 0) {
                    lines.append(m_buffer.left(end));
                    m_buffer.remove(0, end + 1);
                    const QString &last = lines.constLast();
                    if (last == u"ok" || last.startsWith(u"error") || last.startsWith(u"unknown "))
                        return true;
                }
                return false;
            },
            std::chrono::seconds(120));
        m_log += lines;
        EXPECT_TRUE(answered) << qPrintable(command) << qPrintable(lines.join(QLatin1Char('\n')));
        EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("ok"))
            << qPrintable(command) << qPrintable(lines.join(QLatin1Char('\n')));
        return lines;
    }
    // The text of a file of the storage root, or none.
    std::optional<QString> cat(const QString &path)
    {
        for (const QString &line : run(QStringLiteral("cat ") + path)) {
            if (line.startsWith(u"text "))
                return line.mid(5).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        }
        return std::nullopt;
    }
    // "file <path> <size>" of every file under the storage root but the sync's own markers.
    QStringList tree()
    {
        QStringList files;
        for (const QString &line : run(QStringLiteral("tree"))) {
            if (line.startsWith(u"file ") && !line.startsWith(u"file .norvane-"))
                files.append(line);
        }
        return files;
    }
    [[nodiscard]] const QStringList &log() const { return m_log; }

private:
    QProcess m_process;
    QString m_buffer;
    QStringList m_log;
};
