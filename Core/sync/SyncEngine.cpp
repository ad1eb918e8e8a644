#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/FolderWatcher.h"
#include "Core/files/Storage.h"
#include "Core/sync/SyncAttachmentIndex.h"
#include "Core/sync/SyncAudioIndex.h"
#include "Core/sync/SyncConflicts.h"
#include "Core/sync/SyncDamaged.h"
#include "Core/sync/SyncFiles.h"
#include "Core/sync/SyncRecordCache.h"
#include "Core/sync/SyncRecords.h"
#include "Core/sync/SyncSetup.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/SyncStore.h"
#include "Core/sync/cloud/CloudDatabase.h"
#include "Core/sync/cloud/RecordVersions.h"
#include "Core/sync/records/SyncRecordName.h"

#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <utility>

namespace {

using namespace std::chrono_literals;

constexpr auto kBusyDeferral = 30s;
constexpr auto kAudioRetryAfter = 3600s;
// Files held for want of room on a server that cannot tell its room go again this long after.
constexpr auto kHeldRetryAfter = 3600s;
// What a file's record takes on the server beside its chunks, at most.
constexpr qint64 kRecordRoom = 4096;
constexpr int kSendAttempts = 5;
// The most records one batch carries (the server refuses more).
constexpr qsizetype kBatchRecords = 200;

const QString kSyncEnabled = QStringLiteral("syncEnabled");
const QString kSyncAudio = QStringLiteral("syncAudio");
const QString kSyncLastAt = QStringLiteral("syncLastAt");
const QString kSyncQuotaBlocksAll = QStringLiteral("syncQuotaBlocksAll");
const QString kSyncAudioHeld = QStringLiteral("syncAudioHeld");
const QString kSyncServer = QStringLiteral("syncServer");

SyncEngine::BusyProvider &busyProvider()
{
    static SyncEngine::BusyProvider provider;
    return provider;
}

// Qt's single-shot timers, for an engine that was handed no timer source.
class QtTimers final : public TimerSource
{
public:
    class Handle final : public Pending
    {
    public:
        explicit Handle(QTimer *timer)
            : m_timer(timer)
        {
        }
        ~Handle() override { delete m_timer.data(); }

    private:
        QPointer<QTimer> m_timer;
    };

    std::unique_ptr<Pending> after(
        std::chrono::milliseconds delay, QObject *context, std::function<void()> fire) override
    {
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, context, [timer, fire = std::move(fire)] {
            timer->deleteLater();
            fire();
        });
        timer->start(delay);
        return std::make_unique<Handle>(timer);
    }
};

} // namespace

SyncEngine &SyncEngine::shared()
{
    static SyncEngine engine(Defaults::shared(), Clock::shared());
    return engine;
}

SyncEngine::SyncEngine(Defaults &defaults, Clock &clock, TimerSource *timers, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_timers(timers)
    , m_conflicts(std::make_unique<SyncConflicts>(defaults))
    , m_damaged(std::make_unique<SyncDamaged>(defaults))
    , m_lastAudioRetry(clock.steadyNow())
{
    if (!m_timers) {
        m_ownTimers = std::make_unique<QtTimers>();
        m_timers = m_ownTimers.get();
    }
    if (const std::optional<QDateTime> last = m_defaults.date(kSyncLastAt))
        m_lastSyncedAt = *last;
    m_quotaBlocksAll = m_defaults.boolean(kSyncQuotaBlocksAll).value_or(false);
}

SyncEngine::~SyncEngine()
{
    // A pass still waiting on this engine's operations must not write the state file after it.
    stopWatching();
    dropEngine();
}

void SyncEngine::setBackend(CloudDatabase *database, KeyringProvider keyring)
{
    CloudDatabase *previous = std::exchange(m_database, database);
    m_keyringProvider = std::move(keyring);
    if (previous != database)
        followDatabase(previous);
    Q_EMIT serviceNameChanged();
}

void SyncEngine::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    m_records.reset();
    if (!store)
        return;
    m_records = std::make_unique<SyncRecords>(*store, m_defaults, m_clock);
    m_records->setReleaseAudio([this](const QString &meeting) { releaseAudio(meeting); });
}

void SyncEngine::setBusyProvider(BusyProvider provider)
{
    busyProvider() = std::move(provider);
}

bool SyncEngine::isBusy()
{
    const BusyProvider &provider = busyProvider();
    return provider && provider();
}

bool SyncEngine::isAvailable()
{
    // Built with sync: a server is set up, or the settings can set one up.
    return shared().hasBackend() || SyncSetup::isAvailable();
}

bool SyncEngine::isDevelopmentBuildSignature()
{
#ifdef NORVANE_RELEASE_BUILD
    return false;
#else
    return true;
#endif
}

#include <algorithm>

void SyncEngine::setStateForTesting(const State &state)
{
    m_status = state.status;
    m_failureMessage = state.failureMessage;
    m_isStarting = state.isStarting;
    m_lastSyncedAt = state.lastSyncedAt;
    m_pendingCount = state.pendingCount;
    Q_EMIT statusChanged();
    Q_EMIT isStartingChanged();
    Q_EMIT lastSyncedAtChanged();
    Q_EMIT pendingCountChanged();
}

bool SyncEngine::isEnabledByUser(const Defaults &defaults)
{
    return defaults.boolean(kSyncEnabled).value_or(false);
}

bool SyncEngine::isEnabledByUser()
{
    return isEnabledByUser(Defaults::shared());
}

bool SyncEngine::syncsAudio(const Defaults &defaults)
{
    return defaults.boolean(kSyncAudio).value_or(false);
}

bool SyncEngine::syncsAudio()
{
    return syncsAudio(Defaults::shared());
}

void SyncEngine::log(const QString &line)
{
    Log::line(Log::Area::sync, line);
}

QString SyncEngine::checkedSummary(const QString &text)
{
    // Every record sent logs this over its whole note: only lines that begin with a dash past
    // their indent are copied and trimmed, the rest are looked at in place.
    QStringList kept;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        const auto first = std::find_if(line.begin(), line.end(), [](QChar c) {
            return c != u'\t' && c.category() != QChar::Separator_Space;
        });
        if (first == line.end() || *first != u'-')
            continue;
        const QString trimmed = TextKit::trimSpacesAndTabs(line.toString());
        if (trimmed.startsWith(u"- [x] ", Qt::CaseInsensitive))
            kept.append(TextKit::graphemePrefix(trimmed.mid(6), 24));
    }
    return kept.isEmpty() ? QStringLiteral("∅") : kept.join(QStringLiteral(" · "));
}

std::optional<QString> SyncEngine::existingDir(const QString &meetingID)
{
    if (!SyncRecordName::isMeetingID(meetingID))
        return std::nullopt;
    const QString root = Storage::recordingsDirectory() + QLatin1Char('/');
    for (const QString &folder : QStringList{QString(root + meetingID),
             QString(root + QStringLiteral("_Cestino/") + meetingID),
             QString(root + QStringLiteral("_Taccuino/") + meetingID)}) {
        if (FileIO::exists(folder))
            return folder;
    }
    return std::nullopt;
}

bool SyncEngine::isTaccuino(const QString &folder)
{
    const FileIO::DataRead read = FileIO::readData(folder + QStringLiteral("/meta.json"), FileIO::jsonLimit);
    if (!read.ok())
        return false;
    const std::optional<QJsonObject> object = Json::parseObject(read.data);
    return object && Json::boolean(*object, QStringLiteral("taccuino")) == true;
}

// Status and texts.

void SyncEngine::setStatus(Status status, const QString &message)
{
    const QString kept = status == Status::failed ? message : QString();
    if (m_status == status && m_failureMessage == kept)
        return;
    const bool offChanged = (m_status == Status::off) != (status == Status::off);
    m_status = status;
    m_failureMessage = kept;
    Q_EMIT statusChanged();
    if (offChanged)
        Q_EMIT quotaChanged();
}

void SyncEngine::setIsStarting(bool starting)
{
    if (m_isStarting == starting)
        return;
    m_isStarting = starting;
    Q_EMIT isStartingChanged();
}

void SyncEngine::setPendingCount(int count)
{
    if (m_pendingCount == count)
        return;
    m_pendingCount = count;
    Q_EMIT pendingCountChanged();
}

void SyncEngine::refreshPendingCount()
{
    // A change held back over a damaged row still waits to leave this computer.
    setPendingCount(m_engine ? int(m_engine->state().pendingRecordZoneChanges().size()) + m_heldBack : 0);
}

void SyncEngine::setQuotaBlocksAll(bool blocksAll)
{
    // Written at every assignment, also of the value it already has.
    m_defaults.set(kSyncQuotaBlocksAll, blocksAll);
    if (m_quotaBlocksAll == blocksAll)
        return;
    m_quotaBlocksAll = blocksAll;
    Q_EMIT quotaChanged();
}

QSet<QString> SyncEngine::audioHeld() const
{
    const QStringList held = m_defaults.stringArray(kSyncAudioHeld).value_or(QStringList());
    return QSet<QString>(held.begin(), held.end());
}

void SyncEngine::setAudioHeld(const QSet<QString> &held)
{
    if (held == audioHeld())
        return;
    QStringList sorted(held.begin(), held.end());
    sorted.sort();
    m_defaults.set(kSyncAudioHeld, sorted);
    Q_EMIT quotaChanged();
}

QString SyncEngine::quotaNotice() const
{
    if (m_status == Status::off)
        return {};
    return quotaText(m_quotaBlocksAll, int(audioHeld().size()));
}

QString SyncEngine::serviceName() const
{
    // The host the user named in the connection settings; the pages' sentences need a name
    // before one is set.
    const QString conninfo = m_defaults.string(kSyncServer).value_or(QString());
    for (const QString &part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (part.startsWith(u"host=") && part.size() > 5)
            return part.mid(5);
    }
    return tr("il server di sincronizzazione");
}

QString SyncEngine::helpText(Status status, const QString &message)
{
    switch (status) {
    case Status::off:
        return tr("Aggiorna le note");
    case Status::idle:
        return tr("Aggiorna le note e invia le modifiche");
    case Status::syncing:
        return tr("Sincronizzazione in corso…");
    case Status::failed:
        return tr("Sincronizzazione non riuscita: %1").arg(message);
    }
    return {};
}

QString SyncEngine::spiega(const CloudError &error)
{
    // Every text the user can read comes from the translations: the engine's own messages are
    // for the log. A layer that knows better (the administrator's statement) says it in full.
    if (!error.description.isEmpty())
        return error.description;
    switch (error.code) {
    case CloudError::cannotConnect:
    case CloudError::connectionLost:
        return tr("Nessuna connessione: riproverò da solo.");
    case CloudError::notAuthenticated:
    case CloudError::permission:
        return tr("Norvane non ha il permesso di usare il server di sincronizzazione. Controlla utente e password "
                  "nelle impostazioni di sincronizzazione.");
    case CloudError::quotaExceeded:
        return tr("Lo spazio sul server di sincronizzazione è esaurito: le modifiche non possono essere caricate.");
    case CloudError::zoneNotFound:
    case CloudError::zoneDeletedByUser:
        return tr("I dati sul server di sincronizzazione non ci sono più: ricaricherò tutto da questo computer.");
    case CloudError::partialFailure:
        return tr("%n elementi non inviati: riproverò al prossimo giro.",
            nullptr,
            int(std::max<qsizetype>(error.partialErrorsByItemID.size(), 1)));
    case CloudError::serverUnavailable:
        return tr("Il server di sincronizzazione non risponde: riproverò da solo.");
    case CloudError::serverRecordChanged:
        return tr("Un altro computer ha cambiato le stesse cose nello stesso momento: unisco le modifiche al "
                  "prossimo giro.");
    case CloudError::unknownItem:
        return tr("Un elemento non c'è più sul server di sincronizzazione: lo rimando al prossimo giro.");
    case CloudError::assetChanged:
        return tr("Un file è cambiato mentre lo inviavo: lo rimando al prossimo giro.");
    case CloudError::changeTokenExpired:
        return tr("Il server di sincronizzazione ha riordinato i suoi dati: li rileggo tutti.");
    case CloudError::limitExceeded:
        return tr("Una richiesta era troppo grande per il server di sincronizzazione.");
    case CloudError::unreadableRecord:
        return tr("Il server di sincronizzazione ha mandato dati che non si aprono con le chiavi dell'account.");
    case CloudError::noKey:
        return tr("Su questo computer manca la chiave dell'account: configura di nuovo la sincronizzazione.");
    case CloudError::cancelled:
        return tr("Sincronizzazione interrotta.");
    default:
        break;
    }
    return tr("Il server di sincronizzazione ha risposto con un errore (codice %1).").arg(error.code);
}

QString SyncEngine::quotaText(bool blocksAll, int held)
{
    if (blocksAll)
        return tr("Il server di sincronizzazione è pieno: le modifiche fatte su questo dispositivo non arrivano sugli "
                  "altri. Liberando spazio sul server di sincronizzazione, Norvane riprende da solo.");
    if (held == 0)
        return {};
    if (held == 1)
        return tr("Il server di sincronizzazione è pieno: l'audio di una registrazione è rimasto su questo "
                  "dispositivo. La nota e la trascrizione arrivano comunque sugli altri. Liberando spazio sul server "
                  "di sincronizzazione, Norvane lo carica da solo.");
    return tr("Il server di sincronizzazione è pieno: l'audio di %1 registrazioni è rimasto su questo dispositivo. "
              "Note e trascrizioni arrivano comunque sugli altri. Liberando spazio sul server di sincronizzazione, "
              "Norvane li carica da solo.")
        .arg(held);
}

QString SyncEngine::touchCommand(const QString &root)
{
    const QString path = root + QStringLiteral("/.norvane-prova-sync");
    // Inside double quotes the shell still expands $, backquotes and backslashes, and a quote
    // ends the word: such a path goes in single quotes, where only a quote needs care.
    const bool risky = std::any_of(path.begin(), path.end(), [](QChar c) {
        return c == u'"' || c == u'$' || c == u'`' || c == u'\\';
    });
    if (!risky)
        return QStringLiteral("touch \"") + path + QLatin1Char('"');
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("touch '") + quoted + QLatin1Char('\'');
}

// The state file.

QString SyncEngine::stateFilePath()
{
    return Storage::appSupportDirectory() + QStringLiteral("/sync-state.dat");
}

void SyncEngine::saveState(const QByteArray &serialization)
{
    if (serialization.isEmpty())
        return;
    // A failed write is not reported: the next state update writes it again.
    (void)FileIO::writeData(stateFilePath(), serialization);
}

void SyncEngine::keepState(const CloudEvent &event)
{
    if (!m_stateRowsApart) {
        saveState(event.stateSerialization);
        return;
    }
    m_unwrittenRows.merge(event.stateChanges);
    m_unwrittenSmall = event.stateSerialization;
    m_stateUnwritten = true;
    if (!m_inOperation) {
        writeStateRows();
        finishStateWrite();
    }
}

void SyncEngine::writeStateRows()
{
    if (!m_stateUnwritten || !m_engine)
        return;
    SyncStore &store = SyncStore::current();
    // Rows whose commit is still in the background stay in flight, and only the new ones go:
    // the writer commits them after those. Once it is done, they are checked.
    if (m_smallToWrite && !store.isWriting())
        finishStateWrite();
    m_stateUnwritten = false;
    if (!store.isOpen()) {
        // Nowhere to keep the rows: the whole state goes to the file, as it did before.
        saveState(m_engine->state().serialization());
        m_writtenSmall.clear();
        m_unwrittenRows = m_engine->state().allRows();
        return;
    }
    CloudState::Changes fresh = std::exchange(m_unwrittenRows, {});
    if (!m_smallToWrite)
        m_failedCommitsBefore = store.failedCommits();
    store.writeCloudState(fresh);
    m_writingRows.merge(std::move(fresh));
    m_smallToWrite = true;
}

void SyncEngine::settleState()
{
    // An operation that ended without its closing event leaves nothing waiting for one.
    m_inOperation = false;
    writeStateRows();
    finishStateWrite();
}

void SyncEngine::finishStateWrite(bool wait)
{
    if (!m_smallToWrite)
        return;
    // Rows alone need not be waited for: their commit is checked when the next rows go, or when
    // the operation ends. The file waits for the rows it stands on.
    if (!wait && m_unwrittenSmall == m_writtenSmall && SyncStore::current().isWriting())
        return;
    m_smallToWrite = false;
    if (SyncStore::current().failedCommits() != m_failedCommitsBefore) {
        // Rolled back: the same rows go again with the next ones, and the file waits for them.
        m_writingRows.merge(std::exchange(m_unwrittenRows, {}));
        m_unwrittenRows = std::exchange(m_writingRows, {});
        m_stateUnwritten = true;
        return;
    }
    m_writingRows = {};
    // The file only after the rows it stands on: a token never runs ahead of its records.
    if (m_unwrittenSmall != m_writtenSmall && FileIO::writeData(stateFilePath(), m_unwrittenSmall))
        m_writtenSmall = m_unwrittenSmall;
}

// Start.

QCoro::Task<> SyncEngine::start()
{
    if (m_engine)
        co_return;
    // One start at a time: a call while one runs waits for it and makes nothing of its own.
    if (m_startRunning) {
        QPointer<SyncEngine> self(this);
        co_await qCoro(this, &SyncEngine::startEnded);
        Q_UNUSED(self);
        co_return;
    }
    m_startRunning = true;
    m_droppedBySignIn = false;
    co_await runStart();
    m_startRunning = false;
    Q_EMIT startEnded();
}

QCoro::Task<> SyncEngine::runStart(bool again)
{
    if (!isEnabledByUser(m_defaults)) {
        log(QStringLiteral("motore NON avviato: sincronizzazione disattivata dall'utente"));
        setStatus(Status::off);
        co_return;
    }
    setIsStarting(true);
    if (!m_database) {
        log(QStringLiteral("motore NON avviato: nessun server di sincronizzazione configurato in questa build"));
        setStatus(Status::off);
        setIsStarting(false);
        co_return;
    }
    const QString root = Storage::recordingsDirectory();
    if (const std::optional<QString> service = Storage::cloudServiceForPath(root)) {
        log(QStringLiteral("motore NON avviato: le note sono dentro ") + *service + QStringLiteral(" — ") + root);
        setStatus(Status::failed,
            tr("le tue note stanno dentro %1, che le sincronizza già per conto suo. Aprile Impostazioni → Archivio e "
               "portale in una cartella locale.")
                .arg(*service));
        setIsStarting(false);
        co_return;
    }
    if (isDevelopmentBuildSignature() && !QFile::exists(root + QStringLiteral("/.norvane-prova-sync"))) {
        log(QStringList{
            QStringLiteral("🔒 motore NON avviato: build di SVILUPPO su una cartella NON dichiarata di prova"),
            QStringLiteral("   cartella: ") + root,
            QStringLiteral("   Se è davvero una cartella di prova, autorizzala così:"),
            QStringLiteral("   ") + touchCommand(root)}
                .join(QLatin1Char('\n')));
        setStatus(Status::off);
        setIsStarting(false);
        co_return;
    }

    QPointer<SyncEngine> self(this);
    QPointer<CloudDatabase> database(m_database);
    const auto account = co_await m_database->accountStatus();
    if (!self)
        co_return;
    std::optional<Keyring> keyring = m_keyringProvider ? m_keyringProvider() : std::nullopt;
    // No root key on this computer: as good as no account here.
    const int accountStatus = account ? (keyring && !keyring->isEmpty() ? account->status : 3) : -1;
    if (!database || database != m_database || accountStatus != 1) {
        log(QStringLiteral("motore NON avviato: account sul server di sincronizzazione non disponibile (stato ")
            + (accountStatus < 0 ? QStringLiteral("sconosciuto") : QString::number(accountStatus)) + QLatin1Char(')'));
        // What the server's layer says for the user (a schema that its owner must bring up to
        // date) is shown; anything else leaves sync off.
        if (!account && !account.error().description.isEmpty())
            setStatus(Status::failed, account.error().description);
        else
            setStatus(Status::off);
        setIsStarting(false);
        co_return;
    }

    // Once a start: the second round after a sign-in must not reset the zone again, nor delete
    // the state that round stands on.
    if (!again) {
        co_await runDiagnostics(account->identity, *keyring);
        if (!self)
            co_return;
    }

    // The small file with its rows in the sync store; a whole state file of an older version is
    // taken into the store at once, then written small.
    std::optional<CloudState> saved;
    SyncStore &store = SyncStore::current();
    const FileIO::DataRead read = FileIO::readData(stateFilePath(), qint64(256) << 20);
    bool whole = false;
    bool stale = false;
    if (read.ok()) {
        if (CloudState::isSmallSerialization(read.data)) {
            const CloudState::Changes rows = store.cloudState();
            if (store.isOpen())
                saved = CloudState::fromSerialization(read.data, rows);
            // Tokens without a record behind them: the store they stood on went (removed, or set
            // aside as damaged). Read from the start, the zone brings them back.
            if (saved && rows.known.isEmpty() && rows.pending.isEmpty() && saved->zoneToken(kSyncZone) > 0) {
                saved.reset();
                stale = true;
            }
        } else {
            saved = CloudState::fromSerialization(read.data);
            whole = saved.has_value();
        }
    }
    m_stateRowsApart = store.isOpen();
    m_inOperation = false;
    m_stateUnwritten = false;
    m_smallToWrite = false;
    m_unwrittenRows = {};
    m_writingRows = {};
    m_writtenSmall = saved && !whole ? read.data : QByteArray();
    if (m_stateRowsApart && (!saved || whole)) {
        // Rows of no state file, or of one older than this one, never join it.
        const quint64 failed = store.failedCommits();
        store.writeCloudState(saved ? saved->allRows() : CloudState::Changes{.all = true});
        if (saved && store.failedCommits() == failed && FileIO::writeData(stateFilePath(), saved->smallSerialization()))
            m_writtenSmall = saved->smallSerialization();
        else if (saved)
            m_unwrittenRows = saved->allRows();
    }
    if (!saved && !stale && read.status != FileIO::ReadStatus::missing) {
        // The state the next update writes is a new one: the file that did not read is kept.
        if (const std::optional<QString> aside = FileIO::setAside(stateFilePath()))
            log(QStringLiteral("⚠️ stato illeggibile: messo da parte come ") + *aside);
    }
    log(QStringLiteral("stato precedente: ")
        + (saved ? QStringLiteral("presente (fetch incrementale)")
                 : QStringLiteral("NESSUNO (riparto da zero: devo scaricare tutto)")));

    m_engine = CloudEngine::make(CloudEngine::Configuration{.database = m_database,
        .state = std::move(saved),
        .rowsApart = m_stateRowsApart,
        .delegate = this,
        .keyring = std::move(*keyring),
        .versions = &versions()});
    setStatus(Status::idle);
    log(QStringLiteral("motore avviato (container ") + account->identity + QLatin1Char(')'));
    m_engine->state().add(QList<PendingDatabaseChange>{{PendingDatabaseChange::Kind::saveZone, kSyncZone}});
    refreshPendingCount();
    // A root synchronised for the first time is named, so that another folder in its place is
    // never taken for it (its deletions would reach every other computer).
    if (SyncRecordCache::knownRecordNames().isEmpty())
        writeRootMarker();

    startWatching();
    registerForPush();
    co_await ensureSubscription();
    if (!self)
        co_return;
    startPolling();
    co_await syncNow();
    if (!self)
        co_return;
    // The first contact of an engine without a saved state is a sign-in, which drops it: the
    // start goes on once with an engine made from the state that contact saved.
    if (!m_engine && std::exchange(m_droppedBySignIn, false) && !again) {
        co_await runStart(true);
        co_return;
    }
    setIsStarting(false);
}

void SyncEngine::dropEngine()
{
    if (!m_engine)
        return;
    m_engine->invalidate();
    m_engine.reset();
    // What waited for the next event of that engine was never confirmed by it.
    m_inOperation = false;
    m_stateUnwritten = false;
    m_unwrittenRows = {};
    m_writingRows = {};
    refreshPendingCount();
}

QCoro::Task<> SyncEngine::setEnabled(bool enabled)
{
    m_defaults.set(kSyncEnabled, enabled);
    if (enabled) {
        co_await start();
        co_return;
    }
    // Everything synchronised stays, so switching on again goes on where this stopped.
    stopWatching();
    dropEngine();
    setStatus(Status::off);
    setIsStarting(false);
    log(QStringLiteral("sincronizzazione disattivata su questo dispositivo"));
}

QCoro::Task<> SyncEngine::resyncFromScratch()
{
    log(QStringLiteral("«Risincronizza da capo»: dimentico segnalibro, ombre e buste"));
    stopWatching();
    dropEngine();
    // Nothing of the old memory may survive into the new start: it fetches the whole zone and
    // compares the library with empty bases, cache and indexes. The conflict and held sets stay.
    // The versions seen stay: they only grow.
    forgetServerCopies(true, false);
    FileIO::removeFile(stateFilePath());
    (void)FileIO::removeTreeUnder(Storage::appSupportDirectory(), QStringLiteral("pending-attachments"));
    m_oversizeLogged.clear();
    m_deleteLogged.clear();
    writeRootMarker();
    setStatus(Status::off);
    co_await start();
}

// The pass.

void SyncEngine::scheduleDeferredPass()
{
    QPointer<SyncEngine> self(this);
    m_deferredPass
        = m_timers->after(std::chrono::duration_cast<std::chrono::milliseconds>(kBusyDeferral), this, [self] {
              if (!self)
                  return;
              self->m_retryQueued = false;
              self->syncNow();
          });
}

QCoro::Task<> SyncEngine::syncNow(PassKind kind)
{
    if (isBusy()) {
        log(QStringLiteral("giro rimandato: l'app sta lavorando su una nota"));
        if (!m_retryQueued) {
            m_retryQueued = true;
            scheduleDeferredPass();
        }
        co_return;
    }
    if (!m_engine) {
        log(QStringLiteral("«Aggiorna» premuto ma il motore non è pronto: lo avvio"));
        co_await start();
        co_return;
    }
    if (m_syncRunning) {
        if (kind == PassKind::full)
            m_fullRerunQueued = true;
        if (!m_syncRerunQueued) {
            m_syncRerunQueued = true;
            log(QStringLiteral("giro già in corso: ne accodo uno solo, parte appena questo finisce"));
        }
        co_return;
    }
    QPointer<SyncEngine> self(this);
    m_syncRunning = true;
    const std::shared_ptr<CloudEngine> engine = m_engine;
    // The pass belongs to the engine it began with: once that one is dropped or replaced the
    // pass ends without a word, so nothing of it reaches the state file or the status.
    const auto current = [&] { return self && m_engine == engine && !engine->isInvalidated(); };

    if (!m_failedAudio.isEmpty() && m_clock.steadyNow() - m_lastAudioRetry > kAudioRetryAfter) {
        // Audio held for want of room waits for room instead.
        const qsizetype refused = m_failedAudio.size();
        m_failedAudio.removeIf([&](const QString &name) { return !m_heldForRoom.contains(name); });
        if (refused > m_failedAudio.size())
            log(QStringLiteral("ritento %1 audio rifiutati dal server").arg(refused - m_failedAudio.size()));
        m_lastAudioRetry = m_clock.steadyNow();
    }

    if (m_store)
        removeStaleParts();

    while (true) {
        m_syncRerunQueued = false;
        m_fullRerunQueued = false;
        m_refusedInPass = 0;
        m_fetchedInPass = 0;
        m_filesWaitForNotes = false;
        m_notesSentInPass = false;
        m_confirmedInPass = false;
        std::optional<CloudError> failure;
        auto fetched = co_await engine->fetchChanges(FetchChangesOptions{.scope = CloudScope::all()});
        if (!current())
            break;
        settleState();
        // A notice whose fetch found nothing (another's notice of a change already here, or one
        // sent by whoever could name the channel) ends here, as the fetch did.
        const bool nothingNew = kind == PassKind::notice && fetched && m_fetchedInPass == 0;
        if (!fetched) {
            failure = fetched.error();
        } else if (nothingNew) {
            log(QStringLiteral("push: niente di nuovo sul server"));
        } else {
            co_await retryFailedDownloads();
            if (!current())
                break;
            if (kind == PassKind::full && !m_heldForRoom.isEmpty()) {
                (void)co_await releaseHeldForRoom();
                if (!current())
                    break;
            }
            co_await scanLocalChanges();
            if (!current())
                break;
            for (int attempt = 1;; ++attempt) {
                auto sent = co_await engine->sendChanges(SendChangesOptions{.scope = CloudScope::all()});
                if (!current())
                    break;
                settleState();
                if (sent)
                    break;
                // What a retry may mend: a save that met a newer version, now merged here and queued
                // again, or a way to the server lost on the way. The items the handlers took out of
                // the queue (files held for room, rows held as damaged) wait for their own turn,
                // and the rest of the send went.
                const CloudError &error = sent.error();
                const QSet<QString> queued = queuedNames(*engine);
                bool collided = false;
                bool left = false;
                for (auto it = error.partialErrorsByItemID.constBegin(); it != error.partialErrorsByItemID.constEnd();
                     ++it) {
                    if (!queued.contains(it.key()))
                        continue;
                    left = true;
                    collided = collided || it.value() == CloudError::serverRecordChanged;
                }
                const bool lost = error.code == CloudError::cannotConnect || error.code == CloudError::connectionLost
                    || error.code == CloudError::serverUnavailable;
                if (!error.partialErrorsByItemID.isEmpty() && !left)
                    break;
                if (attempt >= kSendAttempts || (!collided && !lost)) {
                    failure = error;
                    break;
                }
                log(collided
                        ? QStringLiteral(
                            "collisione concorrente: fuso il contenuto del server, re-invio (tentativo %1)")
                              .arg(attempt + 1)
                        : QStringLiteral("collegamento interrotto: riprovo l'invio (tentativo %1)").arg(attempt + 1));
            }
            if (!current())
                break;
            // What the server took may have come with more room (a quota raised, rows deleted):
            // the held files that fit now go in one more round.
            if (m_confirmedInPass && !m_heldForRoom.isEmpty()) {
                const bool released = co_await releaseHeldForRoom();
                if (!current())
                    break;
                if (released) {
                    m_syncRerunQueued = true;
                    m_fullRerunQueued = true;
                }
            }
        }
        if (failure && failure->code == CloudError::cancelled)
            break;
        if (nothingNew) {
            // Nothing was sent either: nothing is written of the pass.
        } else if (!failure) {
            setQuotaBlocksAll(false);
            m_lastSyncedAt = m_clock.now();
            m_defaults.set(kSyncLastAt, m_lastSyncedAt);
            Q_EMIT lastSyncedAtChanged();
        } else {
            log(QStringLiteral("giro interrotto: ") + spiega(*failure) + QStringLiteral(" — ")
                + QStringLiteral("CloudError %1: %2").arg(failure->code).arg(failure->message));
            for (auto it = failure->partialErrorsByItemID.constBegin(); it != failure->partialErrorsByItemID.constEnd();
                 ++it)
                log(QStringLiteral("  · ") + it.key() + QStringLiteral(": CloudError %1").arg(it.value()));
            if (failure->code == CloudError::quotaExceeded && !dropQueuedAudio())
                setQuotaBlocksAll(true);
            setStatus(Status::failed, spiega(*failure));
        }
        if (!failure && m_filesWaitForNotes && m_notesSentInPass && m_engine) {
            log(QStringLiteral("riparto: le loro note sono sul server, ora salgono gli allegati che le aspettavano"));
            m_syncRerunQueued = true;
            m_fullRerunQueued = true;
        }
        if (m_syncRerunQueued && m_engine) {
            log(QStringLiteral("riparto: qualcuno ha chiesto un giro mentre questo era in corso"));
            kind = m_fullRerunQueued ? PassKind::full : PassKind::notice;
            continue;
        }
        break;
    }
    if (!self)
        co_return;
    // A start that replaced the engine meanwhile queued its pass behind this one: it runs now.
    const bool passForNewEngine = m_syncRerunQueued && m_engine && m_engine != engine;
    m_syncRunning = false;
    m_syncRerunQueued = false;
    m_fullRerunQueued = false;
    if (passForNewEngine)
        co_await syncNow();
}

void SyncEngine::holdForRoom(const QString &recordName, qint64 wanted, const std::optional<SyncAsset> &file)
{
    // Not known: the whole file, as its chunks and record would take the room.
    if (wanted <= 0 && file && file->hasFile())
        wanted = RecordSealer::sealedFileSize(SyncFiles::fileSize(file->path));
    // Refused again after it was let go at some room: it waits for more than that.
    const auto released = m_releasedAtRoom.constFind(recordName);
    m_heldForRoom.insert(recordName,
        HeldForRoom{.wanted = wanted + kRecordRoom,
            .refusedAt = released == m_releasedAtRoom.constEnd() ? -1 : *released});
    m_releasedAtRoom.remove(recordName);
    m_lastHeldRetry = m_clock.steadyNow();
}

QCoro::Task<bool> SyncEngine::releaseHeldForRoom()
{
    if (m_heldForRoom.isEmpty() || !m_database)
        co_return false;
    QPointer<SyncEngine> self(this);
    const std::expected<CloudDatabase::Room, CloudError> room = co_await m_database->room();
    // Not reached: the pass finds that out by itself.
    if (!self || !room)
        co_return false;
    QStringList going;
    if (!room->known) {
        // A server whose schema cannot tell its room: each try costs a chunk per file.
        if (m_clock.steadyNow() - m_lastHeldRetry < kHeldRetryAfter)
            co_return false;
        going = m_heldForRoom.keys();
        log(QStringLiteral("ritento %1 file trattenuti dal server pieno: il server non dice quanto spazio ha, "
                           "riprovo una volta l'ora")
                .arg(going.size()));
    } else {
        // As many as fit together, the smallest first; one refused at this room waits for more.
        QList<std::pair<qint64, QString>> fitting;
        for (auto it = m_heldForRoom.constBegin(); it != m_heldForRoom.constEnd(); ++it) {
            if (!room->free || (it->wanted <= *room->free && *room->free > it->refusedAt))
                fitting.append({it->wanted, it.key()});
        }
        std::sort(fitting.begin(), fitting.end());
        qint64 left = room->free.value_or(0);
        for (const auto &[wanted, name] : std::as_const(fitting)) {
            if (room->free && wanted > left)
                break;
            going.append(name);
            left -= wanted;
        }
        if (going.isEmpty())
            co_return false;
        log(room->free ? QStringLiteral("spazio sul server: %1 byte liberi, ritento %2 file trattenuti")
                             .arg(*room->free)
                             .arg(going.size())
                       : QStringLiteral("il server non ha più un limite di spazio: ritento %1 file trattenuti")
                             .arg(going.size()));
    }
    for (const QString &name : std::as_const(going)) {
        m_heldForRoom.remove(name);
        m_failedAttachments.remove(name);
        m_failedAudio.remove(name);
        m_releasedAtRoom.insert(name, room->known && room->free ? *room->free : -1);
    }
    m_lastHeldRetry = m_clock.steadyNow();
    co_return true;
}

QSet<QString> SyncEngine::queuedNames(const CloudEngine &engine)
{
    QSet<QString> names;
    for (const PendingRecordZoneChange &change : engine.state().pendingRecordZoneChanges())
        names.insert(change.id.name);
    return names;
}

// Sending: the batches of the pending queue.

QCoro::Task<std::optional<RecordZoneChangeBatch>> SyncEngine::nextRecordZoneChangeBatch(
    const SendChangesContext &context, CloudEngine &engine)
{
    // Of a long queue only its head: the saves not yet asked for in this send, as many as this
    // batch and the one read ahead take, and every deletion and asked save before them. A copy
    // of the whole queue for each batch would make a first sync quadratic.
    QList<PendingRecordZoneChange> pending;
    bool cut = false;
    qsizetype unasked = 0;
    for (const PendingRecordZoneChange &change : engine.state().pendingRecordZoneChanges()) {
        if (!context.options.scope.contains(change))
            continue;
        if (unasked >= 2 * kBatchRecords) {
            cut = true;
            break;
        }
        pending.append(change);
        if (change.kind == PendingRecordZoneChange::Kind::saveRecord && !m_askedInSend.contains(change.id.name))
            ++unasked;
    }
    if (pending.isEmpty())
        co_return std::nullopt;
    // The records of the batch are built side by side before the engine asks for them one by
    // one: those of the saves not yet asked for in this send, as many as a batch takes.
    const auto notAsked = [&] {
        QStringList names;
        for (const PendingRecordZoneChange &change : std::as_const(pending)) {
            if (names.size() >= kBatchRecords)
                break;
            if (change.kind == PendingRecordZoneChange::Kind::saveRecord && !m_askedInSend.contains(change.id.name))
                names.append(change.id.name);
        }
        return names;
    };
    if (m_records && !m_recordBuilder) {
        QPointer<SyncEngine> alive(this);
        co_await m_records->collectAhead();
        if (!alive)
            co_return std::nullopt;
        const QStringList ahead = notAsked();
        m_records->prepare(ahead);
        // Attachment and audio records come from the table of the last scan, made off this
        // thread once.
        if (std::any_of(ahead.begin(), ahead.end(), [](const QString &name) {
                const SyncRecordName::Kind kind = SyncRecordName::kind(name);
                return kind == SyncRecordName::Kind::attachment || kind == SyncRecordName::Kind::audio;
            })) {
            QPointer<SyncEngine> alive(this);
            co_await m_records->prepareLookups(ahead);
            if (!alive)
                co_return std::nullopt;
        }
    }
    QPointer<SyncEngine> self(this);
    std::weak_ptr<CloudEngine> asking = engine.weak_from_this();
    CloudEngine::RecordProvider provider
        = [self, asking](const SyncRecordID &id) -> QCoro::Task<std::optional<SyncRecord>> {
        if (self)
            self->m_askedInSend.insert(id.name);
        std::optional<SyncRecord> record;
        if (self && self->m_recordBuilder)
            record = self->m_recordBuilder(id);
        else if (self && self->m_records)
            record = self->m_records->record(id.name);
        if (record)
            co_return record;
        if (const std::shared_ptr<CloudEngine> engine = asking.lock())
            engine->state().remove(QList<PendingRecordZoneChange>{PendingRecordZoneChange::save(id)});
        log(id.name + QStringLiteral(" non esiste più: tolto dalla coda"));
        co_return std::nullopt;
    };
    std::optional<RecordZoneChangeBatch> batch = co_await engine.makeBatch(pending, provider);
    // Every save of the head was gone, and left the queue: the batch comes from what follows.
    if (!batch && cut && self) {
        if (const std::shared_ptr<CloudEngine> still = asking.lock(); still && !still->isInvalidated())
            co_return co_await nextRecordZoneChangeBatch(context, *still);
    }
    // The batch after this one is read while the server writes this one.
    if (self && m_records && !m_recordBuilder && batch)
        m_records->prepareAhead(notAsked());
    co_return batch;
}
