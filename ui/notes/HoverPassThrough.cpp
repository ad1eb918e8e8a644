/*
 * Switches hover events off on the target item and on again for the item it replaces, if still
 * alive.
 */
#include "ui/notes/HoverPassThrough.h"

HoverPassThrough::HoverPassThrough(QObject *parent)
    : QObject(parent)
{
}

void HoverPassThrough::setTarget(QQuickItem *item)
{
    if (item == m_target)
        return;
    if (m_target)
        m_target->setAcceptHoverEvents(true);
    m_target = item;
    if (m_target)
        m_target->setAcceptHoverEvents(false);
    Q_EMIT targetChanged();
}
