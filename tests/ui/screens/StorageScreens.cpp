/*
 * Puts the process into the state in which the storage page, the sync page and the migrate sheet
 * are pictured. Each fixture first silences the dialogs and the file manager, then sets shared
 * preferences and the state of the engine or the migrator; the storage one also writes a small
 * library and reloads the meeting store once the folder preferences are settled. The migrate
 * fixture is the storage one plus a phase. Nothing is put back on return, so each fixture starts
 * from what the one before it left.
 */
#include "tests/ui/screens/StorageScreens.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "maintenance/MigrateFolderModel.h"
#include "platform/filemanager/FolderRevealer.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/settings/StorageSectionModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Every panel cancelled: a press writes nothing and opens no window.
class NoDialogs : public SettingsDialogs
{
public:
    QString backupSaveLocation() override { return {}; }
    QString backupOpenLocation() override { return {}; }
    QString exportFolder() override { return {}; }
};

class NoRevealer : public FolderRevealer
{
public:
    void reveal(const QString &) override { }
};

QString dropboxFolder()
{
    return QDir::homePath() + QStringLiteral("/Dropbox/Note");
}

void age(const QString &path, int days)
{
    // The cast comes before the multiplication, so the product is 64-bit: 7 days give 604800
    // seconds, 120 days give 10368000.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400;
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    (void)::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Two meetings with audio under `root`: one of four months ago, one of last week.
void library(const QString &root)
{
    const QList<std::pair<QString, int>> meetings
        = {{QStringLiteral("2025-11-10_09-00-00"), 120}, {QStringLiteral("2026-03-07_15-00-00"), 7}};
    for (const auto &[id, days] : meetings) {
        const QString folder = root + u'/' + id;
        QDir().mkpath(folder);
        (void)FileIO::writeText(folder + QStringLiteral("/meta.json"), QStringLiteral(R"({"title":"Revisione"})"));
        (void)FileIO::writeText(folder + QStringLiteral("/notes.md"), QStringLiteral("# Revisione\n"));
        (void)FileIO::writeData(folder + QStringLiteral("/mixed_16k.wav"), QByteArray(2'400'000, '\0'));
        // Last, because adding files to a directory renews its modification time and would undo
        // the backdating. Only the folder is aged; its files keep the time of writing.
        age(folder, days);
    }
}

void quietPanels()
{
    SettingsDialogs::setShared(std::make_shared<NoDialogs>());
    const auto revealer = std::make_shared<NoRevealer>();
    StorageSectionModel::setRevealer(revealer);
    MigrateFolderModel::setRevealer(revealer);
}

} // namespace

namespace StorageScreens {

void storage(bool inCloudFolder)
{
    quietPanels();
    SyncEngine::shared().setStateForTesting({});
    // An earlier migrate() leaves its phase in the shared migrator.
    StorageMigrator::shared().setPhase(StorageMigrator::Phase::idle());
    Defaults &defaults = Defaults::shared();
    if (inCloudFolder) {
        library(dropboxFolder());
        defaults.set(QStringLiteral("recordingsFolder"), dropboxFolder());
        defaults.remove(QStringLiteral("migratedFromFolder"));
    } else {
        QDir().mkpath(dropboxFolder());
        defaults.remove(QStringLiteral("recordingsFolder"));
        defaults.set(QStringLiteral("migratedFromFolder"), dropboxFolder());
        // Asked after the preference is removed, so the notes go to the default root and not to a
        // folder an earlier call had set.
        library(Storage::recordingsDirectory());
    }
    StorageSectionModel::setSyncAvailableForTesting(inCloudFolder);
    // Last, when both the folder preference and the files are in place.
    MeetingStore::shared().reload();
}

void sync(bool failed)
{
    quietPanels();
    Defaults &defaults = Defaults::shared();
    defaults.remove(QStringLiteral("recordingsFolder"));
    defaults.set(QStringLiteral("syncServer"), QStringLiteral("host=db.esempio.it dbname=norvane user=io"));
    defaults.set(QStringLiteral("syncEnabled"), true);
    defaults.set(QStringLiteral("syncAudio"), true);
    StorageSectionModel::setSyncAvailableForTesting(true);
    SyncEngine::State state{.status = SyncEngine::Status::idle,
        .lastSyncedAt = QDateTime(QDate(2026, 3, 12), QTime(18, 40), Qt::LocalTime),
        .pendingCount = 3};
    // Only the status and the message change: both pictures keep the same last pass and the three
    // waiting items.
    if (failed) {
        state.status = SyncEngine::Status::failed;
        state.failureMessage
            = QStringLiteral("Il server di sincronizzazione non risponde. Riprovo tra qualche minuto.");
    }
    SyncEngine::shared().setStateForTesting(state);
}

void migrate(const StorageMigrator::Phase &phase)
{
    storage(true);
    // After storage(), which sets the phase to idle.
    StorageMigrator::shared().setPhase(phase);
}

} // namespace StorageScreens
