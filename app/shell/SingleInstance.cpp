/*
 * Decides which process of the session serves the application. claim() publishes this object and
 * then asks for the bus name; a process that does not get the name withdraws the object and calls
 * Open on the owner. In the owner that call arrives at the Open slot, which checks the request
 * before it emits openRequested().
 */
#include "app/shell/SingleInstance.h"

#include "Core/base/Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

SingleInstance::SingleInstance(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

bool SingleInstance::isOpenRequest(const QString &request)
{
    return request.isEmpty() || request == openURL;
}

SingleInstance::Role SingleInstance::claim(const QString &request)
{
    if (!m_bus.isConnected())
        return Role::first;
    // The object goes up before the name, so that no request reaches the name without it.
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots))
        return Role::first;
    // With no queueing, a refused process does not inherit the name later; with no replacement,
    // the owner cannot be displaced.
    const auto reply = m_bus.interface()->registerService(serviceName,
        QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Role::first;
    m_bus.unregisterObject(objectPath);

    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, u"Open"_qs);
    call << request;
    // Blocks this launch for up to 5000 ms; an error or a timeout ends in Role::failed.
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, 5000);
    if (answer.type() == QDBusMessage::ReplyMessage)
        return Role::handedOver;
    Log::line(Log::Area::norvane, u"l'istanza già avviata non risponde: "_qs + answer.errorMessage());
    return Role::failed;
}

void SingleInstance::Open(const QString &request)
{
    if (!isOpenRequest(request)) {
        Log::line(Log::Area::norvane, u"richiesta di apertura ignorata"_qs);
        return;
    }
    Q_EMIT openRequested();
}
