#include "tests/support/TestEnv.h"

#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <ctime>

void isolateEnvironment(const QString &folder)
{
    const QByteArray base = QFile::encodeName(folder);
    const QByteArray home = base + "/home";
    QDir().mkpath(QFile::decodeName(home));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    const QByteArray runtime = base + "/runtime";
    QDir().mkpath(QFile::decodeName(runtime));
    QFile::setPermissions(QFile::decodeName(runtime),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    // No test reaches the desktop session: an address that leads nowhere also rules out
    // autolaunch through the display. D-Bus tests start a private bus of their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/no-bus");
}

bool prepareTestProcess(const QTemporaryDir &root)
{
    // Tests never depend on the machine's locale or time zone. Qt ranks $LANGUAGE and
    // $LC_MESSAGES above $LC_ALL for the interface languages, so they go too.
    qputenv("TZ", "Europe/Rome");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("LC_MESSAGES");
    std::setlocale(LC_ALL, "C.UTF-8");
    tzset();
    if (!root.isValid()) {
        std::fprintf(stderr, "no private temporary folder for the tests\n");
        return false;
    }
    isolateEnvironment(root.path());
    return true;
}

void NorvaneTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    isolateEnvironment(m_dir.path());
    m_home = m_dir.path() + QStringLiteral("/home");
    Defaults::resetSharedForTests(configHome() + QStringLiteral("/Norvane/defaults.json"));
}

void NorvaneTest::TearDown()
{
    // The shared full-text index lives in this test's data folder: close it before the
    // folder goes, so the next test opens its own.
    MeetingIndex::resetSharedForTests();
    Defaults::resetSharedForTests(configHome() + QStringLiteral("/Norvane/defaults.json"));
}

QString NorvaneTest::dataHome() const
{
    return m_home + QStringLiteral("/.local/share");
}

QString NorvaneTest::configHome() const
{
    return m_home + QStringLiteral("/.config");
}

QString NorvaneTest::tempPath(const QString &name) const
{
    return m_dir.path() + QLatin1Char('/') + name;
}

void NorvaneTest::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray NorvaneTest::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString NorvaneTest::makeMeetingFolder(const QString &root, const QString &id, const QMap<QString, QByteArray> &files)
{
    const QString folder = root + QLatin1Char('/') + id;
    QDir().mkpath(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(folder + QLatin1Char('/') + it.key(), it.value());
    return folder;
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
