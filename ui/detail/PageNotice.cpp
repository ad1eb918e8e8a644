#include "ui/detail/PageNotice.h"

PageNotice::PageNotice(TimerSource &timers, QObject *parent)
    : QObject(parent)
    , m_timers(timers)
{
}

void PageNotice::flash(const QString &text, bool failure)
{
    show(text, failure, flashDelay);
}

void PageNotice::show(const QString &text, bool failure, std::optional<std::chrono::milliseconds> clearAfter)
{
    m_text = text;
    m_failure = failure;
    Q_EMIT changed();
    if (!clearAfter)
        return;
    // Each timer drops its own handle when it ends; the delays differ, so the ends need not
    // come in the order the notices were shown.
    const auto slot = m_pending.insert(m_pending.end(), nullptr);
    *slot = m_timers.after(*clearAfter, this, [this, slot] {
        PageNotice *const notice = this; // the call may outlive its own handle
        notice->m_pending.erase(slot);
        notice->clear();
    });
}

void PageNotice::clear()
{
    if (!m_text)
        return;
    m_text.reset();
    m_failure = false;
    Q_EMIT changed();
}
