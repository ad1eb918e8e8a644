/*
 * Writes a message as one prefixed line, under a mutex that also guards the sink and the stdout
 * switch, so lines from different threads do not interleave. A sink, when set, takes the message
 * instead of the streams.
 */
#include "Core/base/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace Log {

namespace {
QMutex s_mutex;
std::function<void(Area, const QString &)> s_sink;
bool s_syncOnStdout = true;
} // namespace

QString prefix(Area area)
{
    switch (area) {
    case Area::sync:
        return QStringLiteral("[sync] ");
    case Area::rec:
        return QStringLiteral("[rec] ");
    case Area::ai:
        return QStringLiteral("[ai] ");
    case Area::norvane:
        return QStringLiteral("[Norvane] ");
    case Area::audio:
        return QStringLiteral("audio: ");
    case Area::updater:
        return QStringLiteral("Norvane: ");
    case Area::migrazione:
        return QStringLiteral("[migrazione] ");
    }
    // Reached only by a value outside the enumerators, which then gets no prefix.
    return {};
}

void line(Area area, const QString &text)
{
    // Held during the sink call too, and QMutex is not recursive by default: a sink must not call
    // back into Log.
    QMutexLocker lock(&s_mutex);
    if (s_sink) {
        s_sink(area, text);
        return;
    }
    const QByteArray bytes = (prefix(area) + text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    if (area == Area::sync && s_syncOnStdout) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
}

void setSinkForTests(std::function<void(Area, const QString &)> sink)
{
    QMutexLocker lock(&s_mutex);
    s_sink = std::move(sink);
}

void setSyncOnStandardOutput(bool on)
{
    QMutexLocker lock(&s_mutex);
    s_syncOnStdout = on;
}

} // namespace Log
