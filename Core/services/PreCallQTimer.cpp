/*
 * Wraps a one-shot QTimer behind the reminder timer interface, passing a timeout to whichever
 * handler is set when it fires.
 */
#include "Core/services/PreCallQTimer.h"

PreCallQTimer::PreCallQTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // PreCallQueue's destructor sets an empty handler; calling that would throw.
        if (m_handler)
            m_handler();
    });
}

void PreCallQTimer::setHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
}

void PreCallQTimer::start(std::chrono::milliseconds interval)
{
    m_timer.start(interval);
}

void PreCallQTimer::stop()
{
    m_timer.stop();
}
