#pragma once

#include "app/FrameWatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class MeetingStore;
class QQuickWindow;

// What the start-up benchmark reads from the application on its standard output: "first frame"
// when the window has drawn, "library published" when the store has published its first
// reload, "library shown" at the first frame that shows it (the sidebar's list built from it,
// the home page's recent recordings), then, ten seconds after the first frame,
// "longest stall: N ms", the longest time the main thread kept a timer of 5 ms waiting, and
// when. Made only when the benchmark asks for it.
class StartupProbe : public QObject
{
public:
    StartupProbe(QQuickWindow &window, MeetingStore &store, QObject *parent = nullptr);

    // Whether the benchmark asked for the report.
    [[nodiscard]] static bool asked();
    // The start-up has reached `step`: the time since the last mark is told as the cost of the
    // step marked then ("step NAME: N ms").
    static void mark(const QString &step);

private:
    void frame(const FrameWatch::Frame &frame);
    [[nodiscard]] bool libraryShown() const;
    void tick();

    QQuickWindow &m_window;
    MeetingStore &m_store;
    FrameWatch m_frames;
    bool m_shown = false;

    QTimer m_timer;
    QElapsedTimer m_since; // since the last tick
    QElapsedTimer m_watch; // since the first frame
    qint64 m_longestNs = 0;
    qint64 m_longestAtMs = 0; // since the first frame
    bool m_framed = false;
};
