/*
 * Prints start-up timings on standard output. The static mark() measures the steps between its
 * calls and needs no probe object. A probe takes swapped frames from FrameWatch: frame() reports
 * the first one and the first that shows the library, and the first one also starts the timer with
 * which tick() looks for stalls of the event loop until the watch time is over.
 */
#include "app/StartupProbe.h"

#include "Core/store/MeetingStore.h"
#include "app/PageProbe.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarModel.h"

#include <QQuickItem>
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

struct Marks {
    QElapsedTimer since;
    QString step;
};

Marks &marks()
{
    static Marks made = [] {
        Marks m;
        m.since.start();
        m.step = QStringLiteral("process");
        return m;
    }();
    return made;
}

} // namespace

bool StartupProbe::asked()
{
    return qEnvironmentVariableIsSet("NORVANE_REPORT_FIRST_FRAME");
}

void StartupProbe::mark(const QString &step)
{
    if (!asked())
        return;
    Marks &m = marks();
    const QByteArray line
        = "step " + m.step.toUtf8() + ": " + QByteArray::number(double(m.since.nsecsElapsed()) / 1e6, 'f', 1) + " ms\n";
    say(line.constData());
    // The clock restarts after the line is written, so the writing is not charged to the next
    // step.
    m.since.start();
    m.step = step;
}

StartupProbe::StartupProbe(QQuickWindow &window, MeetingStore &store, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_store(store)
    , m_frames(window, [this](const FrameWatch::Frame &frame) { this->frame(frame); })
{
    m_frames.setCheck([this] { return libraryShown() ? 1 : 0; });
    connect(
        &store,
        &MeetingStore::meetingsReloaded,
        this,
        [] { say("library published\n"); },
        Qt::SingleShotConnection);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &StartupProbe::tick);
}

void StartupProbe::frame(const FrameWatch::Frame &frame)
{
    // m_shown changes only when the state is not 0, because && evaluates the exchange last. The
    // check is then removed, which spares later frames the search in libraryShown(). If the very
    // first frame shows the library, this line comes out before "first frame".
    if (frame.state != 0 && !std::exchange(m_shown, true)) {
        say("library shown\n");
        m_frames.setCheck({});
    }
    if (std::exchange(m_framed, true))
        return;
    say("first frame\n");
    m_watch.start();
    m_since.start();
    m_timer.start();
}

bool StartupProbe::libraryShown() const
{
    if (!m_store.isLoaded())
        return false;
    const bool empty = m_store.meetings().isEmpty();
    const auto *sidebar = m_window.findChild<SidebarModel *>();
    // An empty library may have a sidebar without meetings; one with meetings must have them
    // listed first.
    if (!sidebar || sidebar->building() || (!empty && !sidebar->hasMeetings()))
        return false;
    // The page the window opens on, with what it shows of the library.
    QQuickItem *page = PageProbe::shownPage(m_window);
    // This also refuses a null page, so the page can be used below without a check.
    if (!PageProbe::pageShowsContent(page))
        return false;
    if (auto *home = page->property("model").value<QObject *>(); home && page->objectName() == u"homePage")
        return empty || !home->property("recentIDs").toStringList().isEmpty();
    return true;
}

void StartupProbe::tick()
{
    // The time past the tick's due moment is the time the loop was held up.
    const qint64 late = m_since.nsecsElapsed() - qint64(kTickMs) * 1'000'000;
    // With a 5 ms tick, 42 ms since the last one means 37 ms late. An early tick gives a negative
    // value and never beats the starting 0.
    if (late > m_longestNs) {
        m_longestNs = late;
        m_longestAtMs = m_watch.elapsed();
    }
    m_since.start();
    if (m_watch.elapsed() < kWatchedMs)
        return;
    m_timer.stop();
    const QByteArray line = "longest stall: " + QByteArray::number(double(m_longestNs) / 1e6, 'f', 1) + " ms, "
        + QByteArray::number(m_longestAtMs) + " ms after the first frame\n";
    say(line.constData());
}
