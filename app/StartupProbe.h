#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class MeetingStore;
class QQuickWindow;

// What the start-up benchmark reads from the application on its standard output: "first frame"
// when the window has drawn, "library shown" when the store has published its first reload,
// then, ten seconds after the first frame, "longest stall: N ms", the longest time the main
// thread kept a timer of 5 ms waiting, and when. Made only when the benchmark asks for it.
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
    void firstFrame();
    void tick();

    QTimer m_timer;
    QElapsedTimer m_since; // since the last tick
    QElapsedTimer m_window; // since the first frame
    qint64 m_longestNs = 0;
    qint64 m_longestAtMs = 0; // since the first frame
    bool m_framed = false;
};
