/*
 * Lists, creates and promotes notebook entries directly on disk, where each entry is a folder with
 * its text in notes.md and its flags in meta.json. Saving makes the folder, writes both files and
 * removes the folder again if either write fails. Promoting moves the folder into the library
 * first and rewrites its metadata afterwards. Both operations call the reload callback on success
 * and on failure, so whoever listens sees the state the disk was left in.
 */
#include "Core/store/Notebook.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <utility>

// The clock is held by reference and must outlive this object, while the reload callback is owned.
Notebook::Notebook(const Clock &clock, std::function<void()> reload)
    : m_clock(clock)
    , m_reload(std::move(reload))
{
}

QList<Meeting> Notebook::taccuinoMeetings() const
{
    const std::optional<QString> notebook = LibraryFolders::taccuinoDir();
    if (!notebook)
        return {};
    QList<Meeting> entries = MeetingLibrary::list(*notebook);
    MeetingLibrary::sortNewestFirst(entries);
    return entries;
}

std::expected<Meeting, StoreError> Notebook::saveToTaccuino(
    const QString &title, const QString &markdown, bool isDebrief)
{
    // Every failed save leaves through here, so cleaning up must come before the call: the reload
    // inside it would otherwise still find the partial folder.
    const auto fail = [this](const QString &why) -> std::expected<Meeting, StoreError> {
        Log::line(Log::Area::norvane, QStringLiteral("voce del taccuino non salvata: ") + why);
        m_reload();
        // The system's own words go to the log; the user gets a sentence.
        return std::unexpected(
            StoreError::shown(QCoreApplication::translate("MeetingStore", "Norvane · Voce del taccuino non salvata"),
                QCoreApplication::translate("MeetingStore",
                    "Non sono riuscito a salvare la voce nel taccuino (disco pieno o cartella non scrivibile).")));
    };
    const std::optional<QString> notebook = LibraryFolders::taccuinoDir();
    if (!notebook)
        return fail(QStringLiteral("cartella _Taccuino non disponibile"));
    QDateTime time = m_clock();
    const QString name = LibraryFolders::freeMeetingName(time);
    const QString folder = *notebook + u'/' + name;
    if (!LibraryFolders::makeFolder(folder))
        return fail(QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));

    const QString trimmed = TextKit::trimWhitespaceAndNewlines(title);
    QJsonObject meta{{QStringLiteral("taccuino"), true}};
    // A title of only whitespace is not stored, so the entry has no title key at all.
    if (!trimmed.isEmpty())
        meta.insert(QStringLiteral("title"), trimmed);
    if (isDebrief)
        meta.insert(QStringLiteral("debrief"), true);
    // The text goes first and the metadata is attempted only if that succeeded. A failure with
    // notes set therefore means meta.json was the one not written, which is how the log message is
    // chosen.
    const std::expected<void, QString> notes = FileIO::writeText(folder + QStringLiteral("/notes.md"), markdown);
    if (!notes || !MetaFile::write(folder, meta)) {
        // No empty entry is left behind.
        (void)FileIO::removeTreeUnder(Storage::recordingsDirectory(), QStringLiteral("_Taccuino/") + name);
        return fail(notes ? QStringLiteral("meta.json non scritto in %1").arg(folder) : notes.error());
    }

    m_reload();
    // The entry is returned as read back from disk. If it can't be loaded, the save has still
    // succeeded, so an equivalent is built from the values just written.
    if (std::optional<Meeting> loaded = MeetingStore::meeting(folder))
        return *loaded;
    Meeting made;
    made.id = name;
    made.folder = folder;
    made.date = time;
    made.title = trimmed.isEmpty() ? MeetingStore::title(folder, time) : trimmed;
    made.isDebrief = isDebrief;
    return made;
}

StoreResult Notebook::promoteFromTaccuino(const Meeting &entry, const std::optional<QString> &project)
{
    const auto done = [this](StoreResult result) {
        m_reload();
        return result;
    };
    // Only a real folder directly in the real notebook folder is moved into the library.
    const std::optional<QString> notebook = LibraryFolders::taccuinoDir();
    if (!notebook)
        return done(std::unexpected(StoreError::notSaved()));
    // The cleaned path must be exactly the notebook folder plus the id, which ties the id used for
    // the destination to the folder being moved. Ids starting with an underscore or a dot are
    // turned away, as is anything that isn't a real folder. An existing path gives refused, an
    // absent one notFound.
    if (QDir::cleanPath(entry.folder) != *notebook + u'/' + entry.id || entry.id.startsWith(u'_')
        || entry.id.startsWith(u'.') || !FileIO::isRealFolder(entry.folder))
        return done(std::unexpected(FileIO::exists(entry.folder) ? StoreError::refused() : StoreError::notFound()));
    const QString destination = Storage::recordingsDirectory() + u'/' + entry.id;
    // A meeting of the same name in the library is never replaced: the entry stays.
    if (!LibraryFolders::moveNoReplace(entry.folder, destination))
        return done(std::unexpected(FileIO::exists(destination) ? StoreError::refused() : StoreError::notSaved()));
    const bool rewritten = MetaFile::update(destination, [&](QJsonObject &meta) {
        meta.remove(QStringLiteral("taccuino"));
        // With no project, or an empty one, a folder value already in the metadata is removed so
        // that the meeting ends up in no project.
        if (project && !project->isEmpty())
            meta.insert(QStringLiteral("folder"), *project);
        else
            meta.remove(QStringLiteral("folder"));
        return true;
    });
    if (!rewritten) {
        // In the library now, but still marked as a notebook entry.
        Log::line(Log::Area::norvane,
            QStringLiteral("meta.json non riscritto dopo lo spostamento: %1").arg(destination));
        return done(std::unexpected(StoreError::notSaved()));
    }
    return done({});
}
