/*
 * Prepares two sync-page states: no server configured, with a set-up runner that refuses at once,
 * and sync switched on with damaged records. Both work through the shared preferences and the
 * shared engine, which keep their values afterwards, so each fixture sets or removes the keys it
 * needs and replaces the runner.
 */
#include "tests/ui/screens/SyncScreens.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/SyncSetup.h"
#include "ui/settings/StorageSectionModel.h"

#include <QDateTime>
#include <QDir>
#include <QVariantMap>

namespace {

// The request is ignored, so whatever the form holds gets the same answer. Returning an unexpected
// value ends the task as a failure that carries the text.
QCoro::Task<SyncSetup::Result> refuse(SyncSetup::Request)
{
    co_return std::unexpected(QStringLiteral(
        "Sincronizzazione non configurata: questo utente non è ammesso alla sincronizzazione in questo database. "
        "L'amministratore del server lo esegua nel database «norvane» (per esempio con sudo -u postgres psql -d "
        "\"norvane\"), poi ripeti la configurazione:\n    GRANT norvane_client TO \"io\";"));
}

} // namespace

namespace SyncScreens {

void setup()
{
    Defaults &defaults = Defaults::shared();
    defaults.remove(QStringLiteral("recordingsFolder"));
    defaults.remove(QStringLiteral("syncServer"));
    defaults.remove(QStringLiteral("syncEnabled"));
    defaults.remove(QStringLiteral("syncDamagedRecords"));
    StorageSectionModel::setSyncAvailableForTesting(true);
    SyncSetup::setRunner(&refuse);
    SyncEngine::shared().setStateForTesting({});
}

void damaged()
{
    // Clears the runner that setup() may have installed, which would otherwise stay for the rest
    // of the process.
    SyncSetup::setRunner({});
    Defaults &defaults = Defaults::shared();
    defaults.remove(QStringLiteral("recordingsFolder"));
    defaults.set(QStringLiteral("syncServer"), QStringLiteral("host=db.esempio.it dbname=norvane user=io"));
    defaults.set(QStringLiteral("syncEnabled"), true);
    const QString id = QStringLiteral("2026-03-11_10-00-00");
    const QString folder = Storage::recordingsDirectory() + u'/' + id;
    QDir().mkpath(folder);
    (void)FileIO::writeText(folder + QStringLiteral("/meta.json"),
        QStringLiteral(R"({"title":"Revisione trimestrale"})"));
    (void)FileIO::writeText(folder + QStringLiteral("/notes.md"), QStringLiteral("# Revisione trimestrale\n"));
    // The meeting has to be on disk before this; the damaged map below names it by the same id.
    MeetingStore::shared().reload();
    defaults.set(QStringLiteral("syncDamagedRecords"), QVariantMap{{id, 41}, {QStringLiteral("settings"), 42}});
    StorageSectionModel::setSyncAvailableForTesting(true);
    SyncEngine::shared().setStateForTesting({.status = SyncEngine::Status::failed,
        .failureMessage = SyncEngine::damagedText(1, 1),
        .lastSyncedAt = QDateTime(QDate(2026, 3, 12), QTime(18, 40), Qt::LocalTime),
        .pendingCount = 0});
}

} // namespace SyncScreens
