#pragma once

// What every fuzz target shares: a private home and a fixed zone, and the report of a broken
// property (which aborts, so libFuzzer keeps the input).

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Fuzz {

// Control and format characters spelled out, so that a report shows every character.
inline QString visible(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const bool hidden
            = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c.isSurrogate();
        out += hidden ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')) : QString(c);
    }
    return out;
}

[[noreturn]] inline void fail(const char *target, const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "%s: %s\n  %s\n", target, what, visible(detail).toUtf8().constData());
    std::abort();
}

// No half of a surrogate pair stands alone.
inline bool isWellFormed(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// HOME and the XDG folders in a private folder, kept for the process; the zone fixed to one
// with daylight-saving changes. Returns the folder. In memory where the system offers it: the
// writers sync every file, which on a disk would leave a few inputs a second.
inline QString isolate()
{
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    const QString memory = QStringLiteral("/dev/shm");
    static QTemporaryDir root(QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()
            ? memory + QStringLiteral("/norvane-fuzz-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/norvane-fuzz-XXXXXX"));
    if (!root.isValid()) {
        std::fprintf(stderr, "fuzz: no private temporary folder\n");
        std::abort();
    }
    const QString home = root.path();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(folder);
        setenv(name, folder.toLocal8Bit().constData(), 1);
    }
    setenv("HOME", home.toLocal8Bit().constData(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    return home;
}

inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace Fuzz
