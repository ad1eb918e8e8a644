/*
 * Delivers delayed calls with one single-shot QTimer per request, living on the thread of the
 * context object. The returned handle controls the timer and cancels the call when destroyed, so a
 * caller must keep it for as long as it wants the call.
 */
#include "Core/audio/speech/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace {

class QtPending final : public TimerSource::Pending
{
public:
    QtPending(std::chrono::milliseconds delay, QObject *context, std::function<void()> fire)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->moveToThread(context->thread());
        QObject::connect(m_timer, &QTimer::timeout, context, std::move(fire));
        // A QTimer can only be started from its own thread: this runs at once when that is the
        // current thread and is queued there otherwise.
        QMetaObject::invokeMethod(
            m_timer,
            [timer = m_timer, delay] { timer->start(delay); },
            Qt::AutoConnection);
    }
    ~QtPending() override
    {
        // Disconnecting is safe from any thread and stops a timeout already queued; the timer
        // itself goes on the thread it lives on.
        if (m_timer) {
            QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
            m_timer->deleteLater();
        }
    }

private:
    QPointer<QTimer> m_timer;
};

class QtTimerSource final : public TimerSource
{
public:
    std::unique_ptr<Pending> after(
        std::chrono::milliseconds delay, QObject *context, std::function<void()> fire) override
    {
        return std::make_unique<QtPending>(delay, context, std::move(fire));
    }
};

} // namespace

TimerSource &TimerSource::system()
{
    static QtTimerSource source;
    return source;
}
