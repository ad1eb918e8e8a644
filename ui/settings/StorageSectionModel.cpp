/*
 * Puts the state of the notes folder, the recorder's audio switch, the export of all notes and the
 * settings backup behind one page object. Folder properties are computed on each read, so
 * refresh() only has to emit the signal that makes the page read them again. The export is a
 * coroutine that writes on a worker thread and resumes to publish its result. The sync override
 * and the folder revealer are static, shared by all instances.
 */
#include "ui/settings/StorageSectionModel.h"

#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "platform/filemanager/FileManagerDBus.h"
#include "ui/settings/SettingsBackup.h"
#include "ui/settings/SettingsDialogs.h"
#include "ui/theme/LibraryExport.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

std::optional<bool> &syncAvailableOverride()
{
    static std::optional<bool> available;
    return available;
}

std::shared_ptr<FolderRevealer> &installedRevealer()
{
    static std::shared_ptr<FolderRevealer> revealer;
    return revealer;
}

} // namespace

// The setter for keepAudio emits nothing itself: the recorder's own signal is forwarded, so
// changes made elsewhere reach the page too.
StorageSectionModel::StorageSectionModel(QObject *parent)
    : QObject(parent)
    , m_recorder(RecorderModel::shared())
{
    if (m_recorder)
        connect(m_recorder, &RecorderModel::deleteAudioAfterChanged, this, &StorageSectionModel::keepAudioChanged);
}

bool StorageSectionModel::syncAvailable()
{
    return syncAvailableOverride().value_or(SyncEngine::isAvailable());
}

void StorageSectionModel::setSyncAvailableForTesting(std::optional<bool> available)
{
    syncAvailableOverride() = available;
}

// Created on first use unless one was installed. Installing null makes the next call build the
// default again; the reference returned must not be kept across setRevealer(), which may drop the
// last owner.
FolderRevealer &StorageSectionModel::revealer()
{
    if (!installedRevealer())
        installedRevealer() = std::make_shared<FileManagerDBus>();
    return *installedRevealer();
}

void StorageSectionModel::setRevealer(std::shared_ptr<FolderRevealer> revealer)
{
    installedRevealer() = std::move(revealer);
}

QString StorageSectionModel::cloudService() const
{
    return Storage::cloudFolderService().value_or(QString());
}

bool StorageSectionModel::showsCloudCard() const
{
    return syncAvailable() && !cloudService().isEmpty();
}

// Gives way to the cloud card, so the two are not shown together.
bool StorageSectionModel::showsMigratedNotice() const
{
    return !showsCloudCard() && Storage::migratedFrom().has_value();
}

void StorageSectionModel::refresh()
{
    Q_EMIT foldersChanged();
}

bool StorageSectionModel::keepAudio() const
{
    // The recorder stores the opposite sense, hence the negation. Without a recorder the switch
    // reads on and setting it does nothing.
    return m_recorder ? !m_recorder->deleteAudioAfter() : true;
}

void StorageSectionModel::setKeepAudio(bool keep)
{
    if (m_recorder)
        m_recorder->setDeleteAudioAfter(!keep);
}

void StorageSectionModel::exportAllNotes()
{
    // The guard against a second export is here, not in exportNotes().
    if (m_exporting)
        return;
    (void)exportNotes();
}

QCoro::Task<> StorageSectionModel::exportNotes()
{
    const QString folder = SettingsDialogs::shared().exportFolder();
    if (folder.isEmpty())
        co_return;
    // The page may be destroyed while the files are written, so members are touched after the
    // await only once this pointer is checked.
    const QPointer<StorageSectionModel> self(this);
    m_exporting = true;
    m_exportResult.clear();
    m_exportFailed = false;
    Q_EMIT exportingChanged();
    // Collected before the worker starts; the lambda holds its own copies and reads neither the
    // store nor this object.
    const QList<LibraryExport::Entry> entries = LibraryExport::entries(MeetingStore::shared().meetings());
    // Named, not a temporary of the co_await: GCC 12 destroys those twice.
    QFuture<LibraryExport::Result> writing
        = QtConcurrent::run([entries, folder] { return LibraryExport::write(entries, folder); });
    const LibraryExport::Result result = co_await writing;
    const int written = int(result.written.size());
    // Needs no member, so the folder is shown even if the page is gone.
    if (written > 0)
        revealer().reveal(folder);
    if (!self)
        co_return;
    m_exporting = false;
    // One failure is enough: with 3 written and 1 failed the failure text is used, yet the folder
    // has been revealed.
    m_exportFailed = result.failed > 0;
    m_exportResult = m_exportFailed ? LibraryExport::failureText(written, result.failed, folder)
                                    : LibraryExport::resultText(written, folder);
    Q_EMIT exportingChanged();
    Q_EMIT exported(result.written);
}

void StorageSectionModel::revealMigratedFrom()
{
    if (const std::optional<QString> previous = Storage::migratedFrom())
        revealer().reveal(*previous);
}

void StorageSectionModel::exportPrefs(bool includeKeys)
{
    (void)SettingsBackup::exportToFile(includeKeys);
}

bool StorageSectionModel::importPrefs()
{
    QStringList skipped;
    const bool applied = SettingsBackup::importFromFile(&skipped);
    // An import that skipped nothing joins to an empty string, which clears the note of an earlier
    // one.
    if (const QString note = skipped.join(u'\n'); note != m_importNote) {
        m_importNote = note;
        Q_EMIT importNoteChanged();
    }
    return applied;
}
