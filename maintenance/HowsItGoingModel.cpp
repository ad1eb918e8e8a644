/*
 * Holds the typed answer and, whether it is sent or declined, stores the asked flag before
 * requesting that the sheet close.
 */
#include "maintenance/HowsItGoingModel.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "maintenance/MailtoLink.h"

#include <QDesktopServices>

HowsItGoingModel::HowsItGoingModel(QObject *parent)
    : QObject(parent)
{
}

void HowsItGoingModel::setAnswer(const QString &answer)
{
    // Stopping on an equal value keeps a two-way binding from looping.
    if (answer == m_answer)
        return;
    m_answer = answer;
    Q_EMIT answerChanged();
}

void HowsItGoingModel::decline()
{
    markAsked();
    Q_EMIT closeRequested();
}

void HowsItGoingModel::send()
{
    const QUrl link = MailtoLink::make(MailtoLink::supportAddress(),
        QStringLiteral("Norvane · Come sta andando"),
        m_answer.trimmed());
    // An invalid link is skipped, yet the flag and the close still follow.
    if (link.isValid())
        QDesktopServices::openUrl(link);
    // Asked, whether or not a mail client took the link.
    markAsked();
    Q_EMIT closeRequested();
}

void HowsItGoingModel::markAsked()
{
    Defaults::shared().set(SettingsKeys::howsItGoingAsked.name(), true);
}
