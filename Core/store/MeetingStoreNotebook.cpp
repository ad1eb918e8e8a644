/*
 * Keeps the notebook, meetings stored in their own folder beside the library and marked by a
 * "taccuino" key in meta.json. Saving builds the folder, then the notes, then the metadata, and
 * reloads so that the entry comes back as the store itself reads it. Promoting moves the folder
 * into the library first and edits its metadata there. Both end in reload() on success and on
 * failure, so the list follows what is on disk.
 */
#include "Core/store/MeetingStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MetaFile.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

QList<Meeting> MeetingStore::taccuinoMeetings() const
{
    const std::optional<QString> notebook = LibraryFolders::taccuinoDir();
    if (!notebook)
        return {};
    QList<Meeting> entries = list(*notebook);
    std::stable_sort(entries.begin(), entries.end(), [](const Meeting &a, const Meeting &b) {
        // Newest first; entries with equal dates keep the order list() gave them.
        return a.date > b.date;
    });
    return entries;
}

std::expected<Meeting, QString> MeetingStore::saveToTaccuino(
    const QString &title, const QString &markdown, bool isDebrief)
{
    // Shared exit for failures: it logs the reason, reloads and hands the same text back to the
    // caller.
    const auto fail = [this](const QString &why) -> std::expected<Meeting, QString> {
        Log::line(Log::Area::norvane, QStringLiteral("voce del taccuino non salvata: ") + why);
        reload();
        return std::unexpected(why);
    };
    const std::optional<QString> notebook = LibraryFolders::taccuinoDir();
    if (!notebook)
        return fail(QStringLiteral("cartella _Taccuino non disponibile"));
    QDateTime time = m_clock();
    const QString name = LibraryFolders::freeMeetingName(time);
    const QString folder = *notebook + u'/' + name;
    // errno is read right after the failed call, before logging or reloading can overwrite it.
    if (!LibraryFolders::makeFolder(folder))
        return fail(QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));

    const QString trimmed = TextKit::trimWhitespaceAndNewlines(title);
    QJsonObject meta{{QStringLiteral("taccuino"), true}};
    if (!trimmed.isEmpty())
        meta.insert(QStringLiteral("title"), trimmed);
    if (isDebrief)
        meta.insert(QStringLiteral("debrief"), true);
    const std::expected<void, QString> notes = FileIO::writeText(folder + QStringLiteral("/notes.md"), markdown);
    // The metadata is tried only when the notes were written, so a missing notes error below means
    // that meta.json failed.
    if (!notes || !writeMeta(folder, meta)) {
        // No empty entry is left behind.
        (void)FileIO::removeTreeUnder(Storage::recordingsDirectory(), QStringLiteral("_Taccuino/") + name);
        return fail(notes ? QStringLiteral("meta.json non scritto in %1").arg(folder) : notes.error());
    }

    reload();
    // If the reloaded store does not list the folder, the entry is still on disk, so an equivalent
    // Meeting is put together from the values just used.
    if (std::optional<Meeting> loaded = meeting(folder))
        return *loaded;
    Meeting made;
    made.id = name;
    made.folder = folder;
    made.date = time;
    made.title = trimmed.isEmpty() ? MeetingStore::title(folder, time) : trimmed;
    made.isDebrief = isDebrief;
    return made;
}

void MeetingStore::promoteFromTaccuino(const Meeting &entry, const std::optional<QString> &project)
{
    // Only a real folder directly in the real notebook folder is moved into the library.
    const std::optional<QString> notebook = LibraryFolders::taccuinoDir();
    if (!notebook || QDir::cleanPath(entry.folder) != *notebook + u'/' + entry.id || entry.id.startsWith(u'_')
        || entry.id.startsWith(u'.') || !FileIO::isRealFolder(entry.folder)) {
        reload();
        return;
    }
    const QString destination = Storage::recordingsDirectory() + u'/' + entry.id;
    // A meeting of the same name in the library is never replaced: the entry stays.
    if (LibraryFolders::moveNoReplace(entry.folder, destination)) {
        (void)MetaFile::update(destination, [&](QJsonObject &meta) {
            // restore() chooses between notebook and library by this key, so a promoted meeting
            // must lose it to return to the library after a stay in the trash.
            meta.remove(QStringLiteral("taccuino"));
            if (project && !project->isEmpty())
                meta.insert(QStringLiteral("folder"), *project);
            else
                meta.remove(QStringLiteral("folder"));
            return true;
        });
    }
    reload();
}
