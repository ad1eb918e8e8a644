/*
 * Feeds a settings page from a CalendarStore, a set of permission probes and a stored list of feed
 * addresses. Calendar state is not copied: the getters ask the store, and its signals are folded
 * into calendarStateChanged. The reminders state is cached and read again when the page is shown,
 * when the application becomes active while it is shown, and on request. Adding or removing a
 * subscription writes the list to Defaults, announces it, then asks the store to load.
 */
#include "ui/settings/CalendarSectionModel.h"

#include "Core/base/Defaults.h"
#include "Core/files/Storage.h"
#include "Core/services/CalendarStore.h"

#include <QDir>
#include <QGuiApplication>
#include <QHostAddress>

namespace {

QString withTilde(const QString &path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash keeps sibling folders apart: with a home of /home/u, /home/u/x becomes ~/x but
    // /home/u2 stays whole.
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

CalendarSectionModel::CalendarSectionModel(QObject *parent)
    : QObject(parent)
{
    setStore(&CalendarStore::shared());
    // Under a plain QCoreApplication the cast gives null, and reminders are then not reread on
    // activation.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (m_shown && state == Qt::ApplicationActive)
                refreshReminders();
        });
    }
}

CalendarSectionModel::~CalendarSectionModel() = default;

void CalendarSectionModel::setStore(CalendarStore *store)
{
    if (store == m_store)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    // Handed over before the connections below, so on a store signal the row model's slots run
    // before calendarStateChanged goes out.
    m_calendars.setStore(store);
    if (m_store) {
        for (auto signal : {&CalendarStore::authorizedChanged,
                 &CalendarStore::askedChanged,
                 &CalendarStore::calendarsChanged,
                 &CalendarStore::hidesAllCalendarsChanged,
                 &CalendarStore::selectedCalendarIDsChanged,
                 &CalendarStore::selectionIsStaleChanged})
            m_connections.append(connect(m_store, signal, this, &CalendarSectionModel::calendarStateChanged));
    }
    // Both are needed: the store property has its own signal, and the state getters now answer
    // from another store.
    Q_EMIT storeChanged();
    Q_EMIT calendarStateChanged();
}

void CalendarSectionModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    // Hiding the page stops at the signal; only becoming shown loads calendars and reads the
    // reminders access.
    m_shown = shown;
    Q_EMIT shownChanged();
    if (!m_shown)
        return;
    if (m_store)
        m_store->loadIfAuthorized();
    refreshReminders();
}

bool CalendarSectionModel::authorized() const
{
    return m_store && m_store->authorized();
}

bool CalendarSectionModel::accessDenied() const
{
    return m_store && !m_store->authorized() && m_store->access() == CalendarBackend::Access::denied;
}

bool CalendarSectionModel::hasCalendars() const
{
    return m_store && !m_store->calendars().isEmpty();
}

bool CalendarSectionModel::showingAllCalendars() const
{
    return m_store && m_store->isShowingAllCalendars();
}

QString CalendarSectionModel::calendarsFolder()
{
    return withTilde(Storage::appSupportDirectory() + QStringLiteral("/calendars"));
}

QString CalendarSectionModel::remindersFolder()
{
    return withTilde(Storage::appSupportDirectory() + QStringLiteral("/reminders"));
}

void CalendarSectionModel::toggleCalendar(const QString &id)
{
    if (m_store)
        m_store->toggleCalendar(id);
}

void CalendarSectionModel::showAllCalendars()
{
    if (m_store)
        m_store->showAllCalendars();
}

void CalendarSectionModel::requestCalendarAccess()
{
    if (m_store)
        m_store->requestAccess();
}

void CalendarSectionModel::openCalendarSettings()
{
    if (!m_store)
        return;
    (void)QDir().mkpath(Storage::appSupportDirectory() + QStringLiteral("/calendars"));
    m_store->openSettings();
}

void CalendarSectionModel::requestReminders()
{
    // Nothing to ask on this desktop: the list is a folder of ours. The answer is the state now.
    refreshReminders();
}

void CalendarSectionModel::openRemindersSettings()
{
    if (m_probes.openSystemSettings)
        m_probes.openSystemSettings(QStringLiteral("Privacy_Reminders"));
}

void CalendarSectionModel::refreshReminders()
{
    // Without a probe the state reads as notDetermined, so nothing is claimed about access.
    setRemindersState(m_probes.reminders ? m_probes.reminders() : PermissionState::notDetermined);
}

void CalendarSectionModel::setRemindersState(PermissionState state)
{
    if (state == m_remindersState)
        return;
    m_remindersState = state;
    Q_EMIT remindersStateChanged();
}

// ---- Subscribed calendars

namespace {

const QString s_subscriptionsKey = QStringLiteral("calendarSubscriptions");

// Refuses an address that carries a user name or password, even on https. Over http the host must
// be localhost or a numeric loopback address; any other name leaves QHostAddress null and is
// refused without a lookup.
bool subscribable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    const QHostAddress host(url.host());
    return url.scheme() == u"http" && (url.host() == u"localhost" || (!host.isNull() && host.isLoopback()));
}

} // namespace

QStringList CalendarSectionModel::subscriptions() const
{
    return Defaults::shared().stringArray(s_subscriptionsKey).value_or(QStringList());
}

bool CalendarSectionModel::addSubscription(const QString &address)
{
    QString text = address.trimmed();
    // Calendar apps hand out webcal:// addresses for the same https feed.
    if (text.startsWith(u"webcal://", Qt::CaseInsensitive))
        text = u"https://" + text.mid(9);
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (!subscribable(url)) {
        m_subscriptionError = tr("Serve l'indirizzo https di un calendario (per esempio l'indirizzo iCal segreto di "
                                 "Google Calendar).");
        // The error text shares this signal with the list, so it is emitted although the list is
        // unchanged.
        Q_EMIT subscriptionsChanged();
        return false;
    }
    QStringList list = subscriptions();
    // Compared in the form QUrl writes, so a webcal address and its https twin count as one. A
    // duplicate keeps its place and still returns true, after another load.
    if (!list.contains(url.toString()))
        list.append(url.toString());
    (void)Defaults::shared().set(s_subscriptionsKey, list);
    m_subscriptionError.clear();
    Q_EMIT subscriptionsChanged();
    if (m_store)
        m_store->loadIfAuthorized();
    return true;
}

void CalendarSectionModel::removeSubscription(const QString &address)
{
    QStringList list = subscriptions();
    // Matches the stored text exactly, so callers pass an entry of subscriptions() and not the
    // address as first typed. With no match, nothing is written or announced.
    if (list.removeAll(address) == 0)
        return;
    (void)Defaults::shared().set(s_subscriptionsKey, list);
    Q_EMIT subscriptionsChanged();
    if (m_store)
        m_store->loadIfAuthorized();
}
