/*
 * Posts, replaces and closes desktop notices through the notification server and passes clicks
 * back to the response handler. A notice is in m_inFlight until its Notify call is answered; then
 * m_shown and m_serverIdOf tie the server's id to our identifier. Requests for an identifier in
 * flight are parked and picked up by onNotifyReply(). Signals are checked against the owner and
 * looked up in m_shown. A new owner or removeAll() moves the generation on, so ids from replies to
 * older calls are not recorded.
 */
#include "platform/notifications/NotificationCenterDBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace {

const QString s_service = QStringLiteral("org.freedesktop.Notifications");
const QString s_path = QStringLiteral("/org/freedesktop/Notifications");
const QString s_appName = QStringLiteral("Norvane");
// A server that does not answer holds nothing up for long.
constexpr int callTimeout = 3000;

} // namespace

// Slots, watchers and reply lambdas all hang on this QObject, so destroying it also cuts off
// replies that are still pending.
class NotificationCenterDBus::Private : public QObject
{
    Q_OBJECT

public:
    explicit Private(const QString &busAddress);
    ~Private() override;

    void add(const NotificationRequest &request);
    void removeDelivered(const QString &identifier);
    void removeAll();
    void queryStatus(QObject *context, std::function<void(Status)> done);

    QDBusConnection bus;
    QString connectionName; // empty for the session bus
    // The server's unique bus name. While it is empty, fromOwner() turns every signal away.
    QString owner;
    bool ownerChangedSeen = false;
    // removeAll() moves it on too. A reply's id is recorded only if the number is still the one
    // noted when the call was sent.
    quint64 generation = 0; // moves on with every change of owner
    QHash<QString, QList<NotificationAction>> categories;
    std::function<void(const NotificationResponse &)> handler;

public Q_SLOTS:
    void onActionInvoked(const QDBusMessage &message);
    void onNotificationClosed(const QDBusMessage &message);

private:
    struct Shown {
        QString identifier;
        QVariantMap userInfo;
    };
    // A Notify whose reply (the server's id) has not come yet. What the caller asks for the
    // same identifier meanwhile waits, so a replacement knows which notice it replaces.
    struct InFlight {
        // Only the latest request is kept: for A, B and C added in quick succession, A is sent,
        // then C, and B is dropped.
        std::optional<NotificationRequest> next;
        // Set by removeDelivered() and cleared by add(), which each undo the other's wish, so the
        // last one asked for wins.
        bool closeAfter = false;
        // Kept so that removeAll() can wait for the id.
        std::optional<QDBusPendingCall> call;
    };

    void send(const NotificationRequest &request);
    void onNotifyReply(const NotificationRequest &request, quint64 sentIn, std::optional<uint> serverId);
    void close(uint serverId);
    void forget(uint serverId);
    bool fromOwner(const QDBusMessage &message) const;
    void onOwnerChanged(const QString &newOwner);

    QDBusServiceWatcher *m_watcher = nullptr;
    QHash<uint, Shown> m_shown;
    // The way back from our identifier to the key in m_shown. The two change together; an entry
    // left in only one would make a later replace or close miss its notice.
    QHash<QString, uint> m_serverIdOf;
    QHash<QString, InFlight> m_inFlight;
};

// The random part of the name gives each object its own connection to the given address, so
// closing one leaves the others open.
NotificationCenterDBus::Private::Private(const QString &busAddress)
    : bus(busAddress.isEmpty() ? QDBusConnection::sessionBus()
                               : QDBusConnection::connectToBus(busAddress,
                                   QStringLiteral("norvane-notifications-") + QUuid::createUuid().toString()))
{
    // Stays empty for the session bus, which the whole process shares and the destructor must not
    // close.
    if (!busAddress.isEmpty())
        connectionName = bus.name();
    if (!bus.isConnected())
        return;
    // Every sender's signals reach the slots; the slots themselves let only the owner's count.
    bus.connect(QString(),
        s_path,
        s_service,
        QStringLiteral("ActionInvoked"),
        this,
        SLOT(onActionInvoked(QDBusMessage)));
    bus.connect(QString(),
        s_path,
        s_service,
        QStringLiteral("NotificationClosed"),
        this,
        SLOT(onNotificationClosed(QDBusMessage)));

    // Watching starts before the owner is asked for, so a change in between is not missed.
    m_watcher = new QDBusServiceWatcher(s_service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher,
        &QDBusServiceWatcher::serviceOwnerChanged,
        this,
        [this](const QString &, const QString &, const QString &newOwner) { onOwnerChanged(newOwner); });

    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetNameOwner"));
    ask << s_service;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QString> reply = *call;
        // A change of owner seen meanwhile is newer than this answer.
        if (!ownerChangedSeen && reply.isValid())
            owner = reply.value();
    });
}

NotificationCenterDBus::Private::~Private()
{
    if (!connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName);
}

// A signal carries its sender's unique name, such as ":1.42", not the well-known service name;
// that is why the owner is kept in that form.
bool NotificationCenterDBus::Private::fromOwner(const QDBusMessage &message) const
{
    return !owner.isEmpty() && message.service() == owner;
}

// newOwner is empty when the server has left the bus. m_inFlight is kept: its calls still end in a
// reply or an error, and onNotifyReply() then sends what was parked.
void NotificationCenterDBus::Private::onOwnerChanged(const QString &newOwner)
{
    ownerChangedSeen = true;
    owner = newOwner;
    // Ids belong to the server that gave them: a new server's ids name none of ours.
    ++generation;
    m_shown.clear();
    m_serverIdOf.clear();
}

void NotificationCenterDBus::Private::add(const NotificationRequest &request)
{
    const auto flying = m_inFlight.find(request.identifier);
    if (flying != m_inFlight.end()) {
        flying->next = request;
        flying->closeAfter = false;
        return;
    }
    send(request);
}

// Expects no entry in flight for this identifier, since the insert below would overwrite it along
// with its parked work; add() checks that first.
void NotificationCenterDBus::Private::send(const NotificationRequest &request)
{
    if (!bus.isConnected())
        return;
    // Identifiers and titles alternate in one flat list: a category with the action "open", titled
    // "Open", gives "default", "", "open", "Open". Without a category the list is empty and the
    // notice offers no actions.
    QStringList actions;
    if (!request.categoryIdentifier.isEmpty()) {
        // "default" is what the server invokes for a click on the notice itself.
        actions << NotificationCenter::defaultActionIdentifier << QString();
        for (const NotificationAction &action : categories.value(request.categoryIdentifier))
            actions << action.identifier << action.title;
    }
    // "sound-name" from the freedesktop sound naming spec: the desktop's usual alert sound.
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    QDBusMessage call = QDBusMessage::createMethodCall(s_service, s_path, s_service, QStringLiteral("Notify"));
    // The second argument is the id to replace: 0 for an identifier not yet shown, otherwise the
    // id the server gave last time. The closing -1 leaves the expiry to the server.
    call << s_appName << m_serverIdOf.value(request.identifier, 0) << QString() << request.title
         << NotificationCenterDBus::escapeBody(request.body) << actions << hints << qint32(-1);
    // The timeout makes sure the call ends, with an error if need be, so that parked requests do
    // not wait forever.
    const QDBusPendingCall pending = bus.asyncCall(call, callTimeout);
    m_inFlight.insert(request.identifier, InFlight{.next = std::nullopt, .closeAfter = false, .call = pending});
    const quint64 sentIn = generation;
    auto *watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request, sentIn](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        onNotifyReply(request, sentIn, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
    });
}

void NotificationCenterDBus::Private::onNotifyReply(
    const NotificationRequest &request, quint64 sentIn, std::optional<uint> serverId)
{
    // The entry must be out before add() is called below; if it were still there, add() would park
    // the request again instead of sending it.
    const InFlight waiting = m_inFlight.take(request.identifier);
    if (serverId && sentIn == generation) {
        // A server may answer a replacement with a new id. If 7 comes back as 9, the entry for 7
        // is dropped and the identifier points to 9.
        const uint previous = m_serverIdOf.value(request.identifier, 0);
        if (previous != 0 && previous != *serverId)
            m_shown.remove(previous);
        m_shown.insert(*serverId, {request.identifier, request.userInfo});
        m_serverIdOf.insert(request.identifier, *serverId);
    }
    // Runs after a failed or outdated reply as well, so parked work is still carried out.
    if (waiting.next)
        add(*waiting.next);
    else if (waiting.closeAfter)
        removeDelivered(request.identifier);
}

void NotificationCenterDBus::Private::removeAll()
{
    // Taken before the maps are cleared below, as the ids are needed for the closing calls.
    QList<uint> ids = m_shown.keys();
    for (InFlight &flying : m_inFlight) {
        if (!flying.call)
            continue;
        flying.call->waitForFinished();
        const QDBusPendingReply<uint> reply = *flying.call;
        if (reply.isValid())
            ids.append(reply.value());
    }
    // Replies still to come name notices already closed.
    ++generation;
    m_inFlight.clear();
    m_shown.clear();
    m_serverIdOf.clear();
    if (!bus.isConnected())
        return;
    // An id can be listed twice, when a replacement in flight kept the id already in m_shown. The
    // answers to the calls are ignored, so a second close does no harm here.
    for (const uint serverId : std::as_const(ids)) {
        QDBusMessage call
            = QDBusMessage::createMethodCall(s_service, s_path, s_service, QStringLiteral("CloseNotification"));
        call << serverId;
        bus.call(call, QDBus::Block, callTimeout);
    }
}

void NotificationCenterDBus::Private::removeDelivered(const QString &identifier)
{
    const auto flying = m_inFlight.find(identifier);
    if (flying != m_inFlight.end()) {
        // The id to close is not known yet, so the close waits for the reply; a parked replacement
        // is no longer wanted.
        flying->next.reset();
        flying->closeAfter = true;
        return;
    }
    const auto it = m_serverIdOf.constFind(identifier);
    if (it == m_serverIdOf.cend())
        return;
    // Copied because forget() removes the entry the iterator points to. Forgetting first also
    // means that a click arriving after this is ignored.
    const uint serverId = *it;
    forget(serverId);
    close(serverId);
}

void NotificationCenterDBus::Private::close(uint serverId)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(s_service, s_path, s_service, QStringLiteral("CloseNotification"));
    call << serverId;
    bus.send(call);
}

void NotificationCenterDBus::Private::forget(uint serverId)
{
    const auto it = m_shown.constFind(serverId);
    if (it == m_shown.cend())
        return;
    // The identifier may already belong to a newer id, and that link has to stay.
    if (m_serverIdOf.value(it->identifier) == serverId)
        m_serverIdOf.remove(it->identifier);
    m_shown.erase(it);
}

void NotificationCenterDBus::Private::onActionInvoked(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    // The signal should carry an id and an action name. Counts and types are checked first,
    // because any peer on the bus can send a signal with this name.
    if (!fromOwner(message) || args.size() < 2 || args.at(0).typeId() != QMetaType::UInt
        || args.at(1).typeId() != QMetaType::QString)
        return;
    const auto it = m_shown.constFind(args.at(0).toUInt());
    if (it == m_shown.cend())
        return;
    // A copy, since the handler may remove this very notice and with it the entry behind the
    // iterator. The entry itself stays until the notice is closed or replaced.
    const NotificationResponse response{args.at(1).toString(), it->identifier, it->userInfo};
    if (handler)
        handler(response);
}

void NotificationCenterDBus::Private::onNotificationClosed(const QDBusMessage &message)
{
    const QVariantList args = message.arguments();
    if (!fromOwner(message) || args.isEmpty() || args.at(0).typeId() != QMetaType::UInt)
        return;
    forget(args.at(0).toUInt());
}

void NotificationCenterDBus::Private::queryStatus(QObject *context, std::function<void(Status)> done)
{
    if (!bus.isConnected()) {
        // Queued, so that `done` runs after this method has returned, just as it does when a
        // server is asked.
        QMetaObject::invokeMethod(
            context ? context : this,
            [done = std::move(done)] { done({}); },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(s_service, s_path, s_service, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    QPointer<QObject> guard(context);
    // A null guard alone could mean either that no context was given or that it has been
    // destroyed; only the second case must suppress `done`.
    const bool hasContext = context != nullptr;
    connect(watcher,
        &QDBusPendingCallWatcher::finished,
        this,
        [guard, hasContext, done = std::move(done)](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            if (hasContext && !guard)
                return;
            const QDBusPendingReply<QStringList> reply = *w;
            if (!reply.isValid()) {
                done({});
                return;
            }
            done({true, reply.value().contains(QStringLiteral("actions"))});
        });
}

NotificationCenterDBus::NotificationCenterDBus(const QString &busAddress)
    : d(std::make_unique<Private>(busAddress))
{
}

NotificationCenterDBus::~NotificationCenterDBus() = default;

void NotificationCenterDBus::setCategories(const QList<NotificationCategory> &categories)
{
    // The new list replaces the old one whole; if an identifier occurs twice, the later entry
    // wins. Notices already sent keep their buttons.
    d->categories.clear();
    for (const NotificationCategory &category : categories)
        d->categories.insert(category.identifier, category.actions);
}

void NotificationCenterDBus::add(const NotificationRequest &request)
{
    d->add(request);
}

void NotificationCenterDBus::removeDelivered(const QString &identifier)
{
    d->removeDelivered(identifier);
}

void NotificationCenterDBus::removeAllDelivered()
{
    d->removeAll();
}

void NotificationCenterDBus::queryStatus(QObject *context, std::function<void(Status)> done)
{
    d->queryStatus(context, std::move(done));
}

void NotificationCenterDBus::setResponseHandler(std::function<void(const NotificationResponse &)> handler)
{
    d->handler = std::move(handler);
}

QString NotificationCenterDBus::serverOwner() const
{
    return d->owner;
}

QString NotificationCenterDBus::escapeBody(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the original text, so the "&" of an inserted entity is not escaped again:
    // "a<b" becomes "a&lt;b".
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

#include "NotificationCenterDBus.moc"
