#include "platform/notifications/NotificationsDBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVariantMap>

namespace NotificationsDBus {

namespace {

const QString s_service = QStringLiteral("org.freedesktop.Notifications");
const QString s_path = QStringLiteral("/org/freedesktop/Notifications");
const QString s_testConnection = QStringLiteral("norvane-notifications-test");

QMutex s_mutex;
QString s_testAddress;

QDBusConnection connection()
{
    QMutexLocker lock(&s_mutex);
    if (s_testAddress.isEmpty())
        return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(s_testAddress, s_testConnection);
}

} // namespace

bool notify(const QString &appName, const QString &title, const QString &body)
{
    QDBusConnection bus = connection();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(s_service, s_path, s_service, QStringLiteral("Notify"));
    // "sound-name" from the freedesktop sound naming spec: the desktop's usual alert sound.
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    call << appName // app_name
         << quint32(0) // replaces_id: 0 asks for a fresh notification every time
         << QString() // app_icon
         << title // summary
         << body // body
         << QStringList() // actions: none
         << hints // hints
         << qint32(-1); // expire_timeout: the server's default
    return bus.send(call);
}

void setBusAddressForTests(const QString &address)
{
    QMutexLocker lock(&s_mutex);
    if (!s_testAddress.isEmpty())
        QDBusConnection::disconnectFromBus(s_testConnection);
    s_testAddress = address;
}

} // namespace NotificationsDBus
