#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class MeetingStore;
class QQuickWindow;

// What the start-up benchmark reads from the application on its standard output: "first frame"
// when the window has drawn, "library shown" when the store has published its first reload,
// then, ten seconds after the first frame, "longest stall: N ms", the longest time the main
// thread kept a timer of 5 ms waiting. Made only when the benchmark asks for it.
class StartupProbe : public QObject
{
public:
    StartupProbe(QQuickWindow &window, MeetingStore &store, QObject *parent = nullptr);

private:
    void firstFrame();
    void tick();

    QTimer m_timer;
    QElapsedTimer m_since; // since the last tick
    QElapsedTimer m_window; // since the first frame
    qint64 m_longestNs = 0;
    bool m_framed = false;
};
