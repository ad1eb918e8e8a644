/*
 * Hands each notice to notify(); true means sent, not shown.
 */
#include "platform/notifications/NoticesDBus.h"

#include "platform/notifications/NotificationsDBus.h"

bool NoticesDBus::post(const QString &title, const QString &body)
{
    return NotificationsDBus::notify(QStringLiteral("Norvane"), title, body);
}
