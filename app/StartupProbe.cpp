#include "app/StartupProbe.h"

#include "Core/store/MeetingStore.h"

#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTickMs = 5;
constexpr qint64 kWatchedMs = 10'000;

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

} // namespace

StartupProbe::StartupProbe(QQuickWindow &window, MeetingStore &store, QObject *parent)
    : QObject(parent)
{
    connect(&window, &QQuickWindow::frameSwapped, this, &StartupProbe::firstFrame);
    connect(
        &store,
        &MeetingStore::meetingsReloaded,
        this,
        [] { say("library shown\n"); },
        Qt::SingleShotConnection);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &StartupProbe::tick);
}

void StartupProbe::firstFrame()
{
    if (std::exchange(m_framed, true))
        return;
    say("first frame\n");
    m_window.start();
    m_since.start();
    m_timer.start();
}

void StartupProbe::tick()
{
    // The time past the tick's due moment is the time the loop was held up.
    m_longestNs = std::max(m_longestNs, m_since.nsecsElapsed() - qint64(kTickMs) * 1'000'000);
    m_since.start();
    if (m_window.elapsed() < kWatchedMs)
        return;
    m_timer.stop();
    const QByteArray line = "longest stall: " + QByteArray::number(double(m_longestNs) / 1e6, 'f', 1) + " ms\n";
    say(line.constData());
}
