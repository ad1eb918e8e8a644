/*
 * Holds the input bar's text and enabled state, signalling only real changes, and decides whether
 * a text can be sent.
 */
#include "ui/theme/AskInputBarModel.h"

#include "Core/base/TextKit.h"

void AskInputBarModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed();
}

void AskInputBarModel::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

bool AskInputBarModel::sendable(bool enabled, const QString &text)
{
    // Spaces alone do not count.
    return enabled && !TextKit::trimSpacesAndTabs(text).isEmpty();
}
