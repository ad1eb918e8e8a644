// What starts a pass by itself: changes in the storage root and in the synced settings, the
// poll, and the notices of the server.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/files/FolderWatcher.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/cloud/CloudDatabase.h"

#include <QPointer>

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchDebounce = 2000ms;
constexpr auto kRecheck = 2000ms;
constexpr auto kPollInterval = 120s;

const QString kSubscriptionID = QStringLiteral("norvane-zone-changes");
const QString kSyncSettingsEditedAt = QStringLiteral("syncSettingsEditedAt");

} // namespace

bool SyncEngine::inQuietTime() const
{
    return m_quietUntil.isValid() && m_clock.now() < m_quietUntil;
}

void SyncEngine::startWatching()
{
    if (m_watcher)
        return;
    QPointer<SyncEngine> self(this);
    m_watcher = std::make_unique<FolderWatcher>(kWatchDebounce, [self] {
        if (self)
            self->onFolderChanged();
    });
    m_watcher->start(Storage::recordingsDirectory());
    watchSettings();
}

void SyncEngine::onFolderChanged()
{
    if (!m_engine)
        return;
    // The batch's own writes come back here: inside the quiet time they are only looked at again.
    if (inQuietTime())
        scheduleFolderSync();
    else
        syncNow();
}

void SyncEngine::stopWatching()
{
    m_watcher.reset();
    m_pollTimer.reset();
    m_folderDebounce.reset();
    m_settingsDebounce.reset();
    disconnect(m_settingsObserver);
    m_settingsObserver = {};
    m_settingsCheckQueued = false;
    if (m_database && m_pushRegistered)
        m_database->stopListening();
    m_pushRegistered = false;
    m_pushListenedOnce = false;
    m_pushFailureLogged = false;
}

void SyncEngine::schedulePass(std::unique_ptr<TimerSource::Pending> &slot, void (SyncEngine::*again)())
{
    QPointer<SyncEngine> self(this);
    // Replacing the handle cancels the re-check that was pending.
    slot = m_timers->after(kRecheck, this, [self, again] {
        if (!self || !self->m_engine)
            return;
        if (self->inQuietTime())
            (self->*again)();
        else
            self->syncNow();
    });
}

void SyncEngine::scheduleFolderSync()
{
    schedulePass(m_folderDebounce, &SyncEngine::scheduleFolderSync);
}

void SyncEngine::scheduleSettingsSync()
{
    schedulePass(m_settingsDebounce, &SyncEngine::scheduleSettingsSync);
}

void SyncEngine::watchSettings()
{
    if (m_settingsObserver)
        return;
    m_lastSettingsSnapshot = SyncSettings::snapshot(m_defaults);
    // Queued, whatever thread wrote: the settings appliers' own writes are looked at only after
    // they have set the snapshot they leave, so they never count as a local edit. A burst of
    // writes makes one look.
    m_settingsObserver = connect(
        &m_defaults,
        &Defaults::changed,
        this,
        [this] {
            if (std::exchange(m_settingsCheckQueued, true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_settingsCheckQueued = false;
                    settingsMayHaveChanged();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SyncEngine::settingsMayHaveChanged()
{
    const QString snapshot = SyncSettings::snapshot(m_defaults);
    if (snapshot == m_lastSettingsSnapshot)
        return;
    m_lastSettingsSnapshot = snapshot;
    m_defaults.set(kSyncSettingsEditedAt, m_clock.now());
    if (m_engine)
        scheduleSettingsSync();
}

void SyncEngine::startPolling()
{
    QPointer<SyncEngine> self(this);
    m_pollTimer = m_timers->after(kPollInterval, this, [self] {
        if (!self)
            return;
        self->startPolling();
        // The quiet time does not hold the poll back; a pass under way makes it needless.
        if (!self->m_engine || self->m_status == Status::syncing || self->m_syncRunning)
            return;
        self->syncNow();
    });
}

QCoro::Task<> SyncEngine::ensureSubscription()
{
    if (!m_database || !m_engine)
        co_return;
    QPointer<SyncEngine> self(this);
    QPointer<CloudDatabase> database(m_database);
    const QByteArray zone = m_engine->zoneID(kSyncZone);
    const QString channel = m_engine->channel(kSyncZone);
    // A failed look goes on as if there were none: the save then says what is wrong.
    const auto existing = co_await database->subscriptions();
    if (!self || !database)
        co_return;
    if (existing) {
        for (const CloudDatabase::Subscription &subscription : *existing) {
            // One made by an older build names no channel, or the one every role could hear:
            // it is saved again with the account's own.
            if (subscription.id == kSubscriptionID && subscription.zone == zone && subscription.channel == channel) {
                m_subscribedZones.insert(subscription.zone);
                co_return;
            }
        }
    }
    const auto saved = co_await database->saveSubscription(kSubscriptionID, zone, channel);
    if (!self)
        co_return;
    if (saved) {
        m_subscribedZones.insert(zone);
        log(QStringLiteral("iscrizione alle notifiche creata: le modifiche degli altri computer scenderanno da sole"));
    } else {
        const CloudError &error = saved.error();
        log(QStringLiteral("iscrizione alle notifiche NON creata: ")
            + (error.description.isEmpty() ? error.message : error.description));
    }
}

void SyncEngine::registerForPush()
{
    if (!m_database || !m_engine || m_pushRegistered)
        return;
    m_pushRegistered = true;
    m_database->startListening(m_engine->zoneID(kSyncZone), m_engine->channel(kSyncZone));
}

void SyncEngine::followDatabase(CloudDatabase *previous)
{
    if (previous) {
        disconnect(previous, nullptr, this, nullptr);
        if (m_pushRegistered)
            previous->stopListening();
    }
    m_pushRegistered = false;
    m_pushListenedOnce = false;
    m_pushFailureLogged = false;
    m_subscribedZones.clear();
    if (!m_database)
        return;
    connect(m_database, &CloudDatabase::zoneChanged, this, [this](const QByteArray &zone, qint64 seq) {
        onZoneChanged(zone, seq);
    });
    connect(m_database, &CloudDatabase::listening, this, &SyncEngine::onListening);
    connect(m_database, &CloudDatabase::listeningFailed, this, &SyncEngine::onListeningFailed);
}

void SyncEngine::onZoneChanged(const QByteArray &zone, qint64 seq)
{
    // Only the subscribed zone sends news, and a change this computer fetched already is none.
    if (!m_engine || !m_subscribedZones.contains(zone) || seq <= m_engine->zoneToken(kSyncZone))
        return;
    log(QStringLiteral("push: il server ha novità, scarico"));
    // A notice asks for a fetch: the rest of a pass follows only when the fetch brought something.
    syncNow(PassKind::notice);
}

void SyncEngine::onListening()
{
    m_pushFailureLogged = false;
    log(QStringLiteral("push: registrazione riuscita"));
    // Notices sent while the connection was down are lost: a connection made again asks for a
    // pass (the first one comes with the start's own pass).
    if (std::exchange(m_pushListenedOnce, true) && m_engine)
        syncNow();
}

void SyncEngine::onListeningFailed(const QString &reason)
{
    // Every attempt after a pause fails alike until one succeeds: one line for the run of them.
    if (std::exchange(m_pushFailureLogged, true))
        return;
    log(QStringLiteral("push: registrazione NON riuscita — ") + reason);
}
