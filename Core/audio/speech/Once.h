#pragma once

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <optional>
#include <utility>

// One outcome for one waiting coroutine: the first `resolve` wins and later ones are dropped.
// The waiter resumes on a later turn of the context's event loop, never inside the call that
// resolved it.
template <typename T> class Once
{
public:
    explicit Once(QObject *context)
        : m_context(context)
    {
    }
    Once(const Once &) = delete;
    Once &operator=(const Once &) = delete;

    // False when an outcome was already taken.
    bool resolve(T value)
    {
        if (m_value)
            return false;
        m_value = std::move(value);
        if (m_waiting) {
            const std::coroutine_handle<> waiting = std::exchange(m_waiting, {});
            QTimer::singleShot(0, m_context, [waiting] { waiting.resume(); });
        }
        return true;
    }

    [[nodiscard]] bool used() const { return m_value.has_value(); }

    auto operator co_await()
    {
        struct Awaiter {
            Once &once;
            bool await_ready() const noexcept { return once.m_value.has_value(); }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { once.m_waiting = waiting; }
            T await_resume() { return std::move(*once.m_value); }
        };
        return Awaiter{*this};
    }

private:
    QObject *m_context;
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiting;
};
