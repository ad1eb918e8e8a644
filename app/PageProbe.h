#pragma once

#include "app/FrameWatch.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class MeetingStore;
class QQuickItem;
class QQuickWindow;
class QSocketNotifier;
class SidebarModel;

// What the real-window benchmark asks the application on its standard input, one line each:
// "open KEY" activates the sidebar's row of that key (as a click on it does: "section:actions",
// "project:*" and "meeting:*" for the first project or meeting row), then answers on standard
// output "opened KEY first F settled S last L frames N firstcpu P cpu C" (milliseconds since the call:
// the first frame that shows the page with its content; the first frame from which the page,
// the store's look at the notes it asks for and the sidebar have no work left; the last frame
// before none came for a while (animations included); the frames swapped until then; the main
// thread's CPU time until the first and until the end; and "unsettled 1" when frames still came after ten seconds) or
// "failed KEY: why". Made only when the benchmark asks for it.
class PageProbe : public QObject
{
public:
    PageProbe(QQuickWindow &window, MeetingStore &store, QObject *parent = nullptr);
    ~PageProbe() override;

    [[nodiscard]] static bool asked();

    // Whether the page an item of the router holds shows its content, and whether it is idle:
    // read from its model's "loaded", "shown", "rows" and "busy" where it has them.
    [[nodiscard]] static bool pageShowsContent(QQuickItem *page);
    [[nodiscard]] static bool pageIdle(QQuickItem *page);
    // The window's detail router, and the page it shows now.
    [[nodiscard]] static QQuickItem *router(QQuickWindow &window);
    [[nodiscard]] static QQuickItem *shownPage(QQuickWindow &window);

private:
    void readCommands();
    void open(const QByteArray &key);
    [[nodiscard]] static QByteArray stateLetters(int state);
    [[nodiscard]] int state() const;
    void frame(const FrameWatch::Frame &frame);
    void quiet();
    void finish(const QByteArray &outcome);
    [[nodiscard]] QQuickItem *currentPage() const;
    [[nodiscard]] SidebarModel *sidebar() const;

    QQuickWindow &m_window;
    MeetingStore &m_store;
    FrameWatch m_frames;
    QSocketNotifier *m_input = nullptr;
    mutable QPointer<SidebarModel> m_sidebar;
    QByteArray m_pending; // standard input not yet a whole line
    QTimer m_quiet; // no frame for this long: the page has settled, if idle
    QTimer m_limit;

    // The switch being timed.
    QByteArray m_key;
    QPointer<QObject> m_holder; // the router's holder of the page it made
    qint64 m_startNs = 0;
    double m_startCpuMs = 0;
    double m_firstCpuMs = 0; // the main thread's, until the first frame with content was told
    qint64 m_firstNs = 0;
    qint64 m_lastNs = 0;
    qint64 m_settledNs = 0;
    int m_count = 0;
    bool m_unsettled = false; // frames still came when the time was up
    QByteArray m_timeline; // the frames' times, when asked for
};
