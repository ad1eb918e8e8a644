/*
 * Puts text on the clipboard and raises a flag that a timer lowers again.
 */
#include "ui/theme/CopyFeedback.h"

#include <QClipboard>
#include <QGuiApplication>

CopyFeedback::CopyFeedback(QObject *parent)
    : QObject(parent)
{
}

CopyFeedback::~CopyFeedback() = default;

void CopyFeedback::copy(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    confirm();
}

void CopyFeedback::confirm()
{
    setCopied(true);
    TimerSource &timers = m_timers ? *m_timers : TimerSource::system();
    m_pending.push_back(timers.after(confirmation, this, [this] { setCopied(false); }));
}

void CopyFeedback::setCopied(bool copied)
{
    // A second copy while the flag is up emits nothing, and neither does a later timer that finds
    // it already down.
    if (m_copied == copied)
        return;
    m_copied = copied;
    Q_EMIT copiedChanged();
}
