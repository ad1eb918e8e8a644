/*
 * Turns the sync engine's status into texts, a tint and button states, and passes the user's
 * actions on to the engine. Most values are read from the engine or the defaults on each call, so
 * the engine's signals are relayed as this object's own to have them read again. Switching, the
 * audio backfill and the set-up are coroutines that start from plain invokable methods; each
 * checks after its wait that the page still exists. The list of damaged records is a child model
 * that follows the same engine.
 */
#include "ui/settings/SyncSectionModel.h"

#include "Core/audio/AudioArchive.h"
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncSetup.h"
#include "Core/sync/records/SyncRecordName.h"
#include "ui/settings/AudioSpaceModel.h"
#include "ui/settings/SyncDamagedModel.h"

namespace {

const QString kSyncServer = QStringLiteral("syncServer");

} // namespace

SyncSectionModel::SyncSectionModel(QObject *parent)
    : QObject(parent)
    , m_damaged(new SyncDamagedModel(this))
{
    // Null selects the shared engine, so the connections are in place from the start.
    setEngine(nullptr);
}

// Both old connections are cut before the engine is replaced, or it would go on signalling here.
// The child model is moved to the new engine before the signals go out, so readers find both in
// step.
void SyncSectionModel::setEngine(SyncEngine *engine)
{
    disconnect(m_engineConnection);
    disconnect(m_damagedConnection);
    m_engine = engine ? engine : &SyncEngine::shared();
    m_engineConnection = connect(m_engine, &SyncEngine::statusChanged, this, &SyncSectionModel::stateChanged);
    m_damagedConnection = connect(m_engine, &SyncEngine::damagedChanged, this, &SyncSectionModel::damagedChanged);
    m_damaged->setEngine(m_engine);
    Q_EMIT stateChanged();
    Q_EMIT damagedChanged();
}

SyncEngine *SyncSectionModel::engine() const
{
    // Falls back to the shared engine if the one handed in has been destroyed.
    return m_engine ? m_engine.data() : &SyncEngine::shared();
}

QStringList SyncSectionModel::audioFolders()
{
    const MeetingStore &store = MeetingStore::shared();
    QStringList folders;
    for (const Meeting &meeting : store.meetings())
        folders.append(meeting.folder);
    for (const Meeting &meeting : store.trashedMeetings())
        folders.append(meeting.folder);
    return folders;
}

QString SyncSectionModel::serviceName() const
{
    return engine()->serviceName();
}

bool SyncSectionModel::enabledByUser() const
{
    return SyncEngine::isEnabledByUser();
}

bool SyncSectionModel::syncsAudio() const
{
    return SyncEngine::syncsAudio();
}

QString SyncSectionModel::stateText() const
{
    switch (engine()->status()) {
    case SyncEngine::Status::syncing:
        return tr("Sincronizzazione in corso…");
    case SyncEngine::Status::idle:
        return tr("Attiva");
    case SyncEngine::Status::failed:
        return tr("Problema");
    case SyncEngine::Status::off:
        break;
    }
    // The engine being off has three readings, tested in this order: switched off by the user,
    // still starting, or switched on but without the account it needs.
    if (!enabledByUser())
        return tr("Disattivata");
    return engine()->isStarting() ? tr("Avvio…") : tr("Non attiva (serve un account per %1)").arg(serviceName());
}

SyncSectionModel::Tint SyncSectionModel::stateTint() const
{
    switch (engine()->status()) {
    case SyncEngine::Status::idle:
        return Tint::green;
    case SyncEngine::Status::failed:
        return Tint::red;
    case SyncEngine::Status::off:
    case SyncEngine::Status::syncing:
        break;
    }
    // Syncing and off share the neutral tint; the text tells them apart.
    return Tint::secondary;
}

QString SyncSectionModel::lastSyncText() const
{
    const QDateTime last = engine()->lastSyncedAt();
    // An invalid date means no pass has finished yet.
    if (!last.isValid())
        return tr("Mai");
    return DateText::format(last, QStringLiteral("d MMMM, HH:mm"));
}

QString SyncSectionModel::pendingText() const
{
    const int pending = engine()->pendingCount();
    return pending == 0 ? tr("Nessuno") : tr("%n da inviare", nullptr, pending);
}

bool SyncSectionModel::failed() const
{
    return engine()->status() == SyncEngine::Status::failed;
}

QString SyncSectionModel::failureMessage() const
{
    // Empty in any other status, so an earlier failure's message is not shown beside a working
    // state.
    return failed() ? engine()->failureMessage() : QString();
}

bool SyncSectionModel::buttonsEnabled() const
{
    return engine()->status() != SyncEngine::Status::syncing && enabledByUser();
}

void SyncSectionModel::setSyncEnabled(bool enabled)
{
    (void)switchSync(enabled);
}

// Signals twice: once right after the engine is asked, so the switch moves at once, and again when
// the change is complete, since the status may differ by then.
QCoro::Task<> SyncSectionModel::switchSync(bool enabled)
{
    const QPointer<SyncSectionModel> self(this);
    QCoro::Task<> switching = engine()->setEnabled(enabled);
    // The switch reads the defaults, which the engine writes before it starts or stops.
    Q_EMIT switchesChanged();
    Q_EMIT stateChanged();
    co_await switching;
    if (!self)
        co_return;
    Q_EMIT switchesChanged();
    Q_EMIT stateChanged();
}

void SyncSectionModel::setAudioSync(bool on)
{
    // Stored before the backfill starts. Turning it off does not stop a backfill under way.
    Defaults::shared().set(QStringLiteral("syncAudio"), on);
    Q_EMIT switchesChanged();
    // A backfill under way already covers every folder: a second one would start none.
    if (!on || m_backfilling)
        return;
    (void)backfill();
}

QCoro::Task<> SyncSectionModel::backfill()
{
    const QPointer<SyncSectionModel> self(this);
    m_backfilling = true;
    Q_EMIT backfillingChanged();
    // A folder source set from outside wins; otherwise the library and its trash are covered.
    QCoro::Task<> copying = AudioArchive::backfill(m_folders ? m_folders() : audioFolders());
    co_await copying;
    if (!self)
        co_return;
    m_backfilling = false;
    Q_EMIT backfillingChanged();
    // The order matters: the space is recounted once the new copies exist, and the sync comes last
    // so that it can send them.
    if (m_audio)
        m_audio->recount();
    QCoro::Task<> sending = engine()->syncNow();
    co_await sending;
}

void SyncSectionModel::syncNow()
{
    (void)engine()->syncNow();
}

void SyncSectionModel::resync()
{
    (void)engine()->resyncFromScratch();
}

bool SyncSectionModel::configured() const
{
    // Either is enough, so a stored connection counts even while the engine has no backend.
    return engine()->hasBackend() || !connection().isEmpty();
}

bool SyncSectionModel::canSetUp()
{
    return SyncSetup::isAvailable();
}

QString SyncSectionModel::connection() const
{
    return Defaults::shared().string(kSyncServer).value_or(QString());
}

void SyncSectionModel::setUp(const QString &connection, const QString &password, const QString &passphrase)
{
    (void)runSetUp(connection, password, passphrase);
}

// The strings are taken by value because the coroutine outlives the call, and references to the
// caller's strings could dangle after the first wait.
QCoro::Task<> SyncSectionModel::runSetUp(QString connection, QString password, QString passphrase)
{
    // A non-null flag marks a set-up as running, so a second request is dropped.
    if (m_setupCancel)
        co_return;
    const QPointer<SyncSectionModel> self(this);
    // Shared with the set-up itself, so cancelling reaches it and the flag outlives this page.
    // Each run has its own.
    const std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    m_setupCancel = cancelled;
    m_setupError.clear();
    m_setupDone.clear();
    Q_EMIT setupChanged();
    QCoro::Task<SyncSetup::Result> joining = SyncSetup::run(
        {.connection = connection.trimmed(), .password = password, .passphrase = passphrase, .cancelled = cancelled});
    const SyncSetup::Result result = co_await joining;
    // A set-up cancelled meanwhile, or a page gone, shows nothing of it.
    if (!self || *cancelled)
        co_return;
    // Reached only by a run not cancelled. A cancelled run must not reset the member, which may by
    // now hold the flag of a newer set-up.
    m_setupCancel.reset();
    if (result)
        m_setupDone = *result;
    else
        m_setupError = result.error();
    // All three signals are needed: a set-up can change the stored connection, the sync switch and
    // the engine's status.
    Q_EMIT setupChanged();
    Q_EMIT switchesChanged();
    Q_EMIT stateChanged();
}

void SyncSectionModel::cancelSetUp()
{
    if (!m_setupCancel)
        return;
    *m_setupCancel = true;
    // Only this object's share is dropped; the running coroutine still holds the flag and finds it
    // true. The form is free for a new attempt at once.
    m_setupCancel.reset();
    Q_EMIT setupChanged();
}

QString SyncSectionModel::damagedText() const
{
    int meetings = 0;
    int others = 0;
    // The conditional picks which counter to increment: two meetings and one attachment give 2 and
    // 1.
    for (const QString &name : engine()->damagedRecords())
        ++(SyncRecordName::kind(name) == SyncRecordName::Kind::meeting ? meetings : others);
    return SyncEngine::damagedText(meetings, others);
}

// Takes the record name as the damaged list gives it in its recordName role.
void SyncSectionModel::replace(const QString &recordName)
{
    (void)engine()->replaceServerCopy(recordName);
}
