/*
 * Keeps the shown project list and colours in step with the folders manifest, the project key in
 * each meeting's metadata and a copy in the settings. On a reload, adoption merges these sources
 * into one spelling per project and writes the manifest back. Operations that touch many meetings
 * change what is shown first and hand the disk work to the writer through startWork, whose
 * completion reports or undoes. A rename is also covered by a journal, from which one cut short is
 * taken up again. The counter of pending work ties these together: adoption stands back while it
 * is above zero, and small edits such as creating or reordering wait for the writer before they
 * read the manifest.
 */
#include "Core/store/ProjectCatalog.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"
#include "Core/files/LocalNotice.h"
#include "Core/files/Storage.h"
#include "Core/store/FolderKeyRewrite.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/MetaFile.h"
#include "Core/store/ProjectFiles.h"
#include "Core/store/ProjectMarks.h"
#include "Core/store/ProjectNames.h"
#include "Core/store/RenameJournal.h"
#include "Core/store/StoreWriter.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <vector>

namespace {

// The key of "meta.json" that holds a meeting's project; a meeting taken out of its project loses
// the key altogether.
const QString s_folderKey = QStringLiteral("folder");

bool isListedLoosely(const QStringList &list, const QString &name)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const QString &n) {
        return ProjectNames::looseEquals(n, name);
    });
}

QStringList withoutLoose(const QStringList &list, const QString &name)
{
    QStringList out;
    for (const QString &n : list)
        if (!ProjectNames::looseEquals(n, name))
            out.append(n);
    return out;
}

// Erases while walking: erase already returns the next iterator, so the step forward is taken only
// when nothing was removed.
template <typename Map> void removeLooseKeys(Map &map, const QString &name)
{
    for (auto it = map.begin(); it != map.end();) {
        if (ProjectNames::looseEquals(it.key(), name))
            it = map.erase(it);
        else
            ++it;
    }
}

// The spelling map, in first-insertion order so that the new names sort stably.
struct Spellings {
    // The spelling currently chosen for each folded key; `keys` lists the same keys, each once, in
    // the order they first came.
    QHash<QString, QString> byKey;
    QStringList keys;

    // A later call for the same key replaces the spelling but keeps the key's first place, so
    // sources are fed in from the weakest to the strongest. If "Alfa" and "ALFA" share a key,
    // setting "Alfa", "Beta", "ALFA" leaves two keys, the first now spelled "ALFA".
    void set(const QString &name)
    {
        if (name.isEmpty())
            return;
        const QString key = ProjectNames::key(name);
        if (!byKey.contains(key))
            keys.append(key);
        byKey.insert(key, name);
    }
    // The list is searched only when the hash held the key, and both lose it together.
    void remove(const QString &key)
    {
        if (byKey.remove(key) > 0)
            keys.removeAll(key);
    }
};

// The folders of the trash's meetings whose project `matches` says; with `all`, every one of its
// meeting folders is added there. Listed on the write thread: the listing waits on the disk.
QStringList trashMembers(const std::function<bool(const std::optional<QString> &)> &matches, QStringList *all = nullptr)
{
    const std::optional<QString> trash = LibraryFolders::trashDir();
    if (!trash)
        return {};
    QStringList members;
    for (const Meeting &meeting : MeetingLibrary::list(*trash)) {
        // Added before the test, so `all` also receives the meetings of other projects and of
        // none.
        if (all)
            all->append(meeting.folder);
        if (matches(meeting.folderName))
            members.append(meeting.folder);
    }
    return members;
}

// Turns a write's success flag into the result callers return; the default StoreResult means
// success.
StoreResult savedIf(bool saved)
{
    if (saved)
        return {};
    return std::unexpected(StoreError::notSaved());
}

} // namespace

// The list and the colours are filled here without a call to the hooks; the first adoption then
// reconciles them with the meetings.
ProjectCatalog::ProjectCatalog(const QList<Meeting> &meetings, StoreWriter &writer, Hooks hooks)
    : m_meetings(meetings)
    , m_writer(writer)
    , m_hooks(std::move(hooks))
    , m_folders(foldersAtLaunch())
    , m_folderColors(folderColorsAtLaunch())
{
}

ProjectCatalog::~ProjectCatalog() = default;

// ---- Manifest and marks

FoldersManifest ProjectCatalog::readFoldersManifest()
{
    return FoldersManifest::read();
}

StoreResult ProjectCatalog::writeFoldersManifest(const FoldersManifest &manifest)
{
    return savedIf(FoldersManifest::write(manifest));
}

QString ProjectCatalog::stableProjectID(const QString &fromName)
{
    return FoldersManifest::stableProjectID(fromName);
}

QString ProjectCatalog::projectID(const QString &forFolder)
{
    return FoldersManifest::projectID(forFolder);
}

void ProjectCatalog::markProjectRenamed(const QString &projectID)
{
    ProjectMarks::markRenamed(projectID);
}

void ProjectCatalog::markProjectColored(const QString &projectID)
{
    ProjectMarks::markColored(projectID);
}

void ProjectCatalog::clearProjectRenamed(const QString &projectID)
{
    ProjectMarks::clearRenamed(projectID);
}

void ProjectCatalog::clearProjectColored(const QString &projectID)
{
    ProjectMarks::clearColored(projectID);
}

std::optional<QDateTime> ProjectCatalog::projectRenamedAt(const QString &projectID)
{
    return ProjectMarks::renamedAt(projectID);
}

std::optional<QDateTime> ProjectCatalog::projectColoredAt(const QString &projectID)
{
    return ProjectMarks::coloredAt(projectID);
}

QStringList ProjectCatalog::foldersAtLaunch()
{
    const FoldersManifest manifest = FoldersManifest::read();
    // The manifest wins as soon as it lists one project. An empty list, whatever the cause, falls
    // back to the copy in the settings.
    if (!manifest.folders.isEmpty())
        return manifest.folders;
    return Defaults::shared().stringArray(SettingsKeys::folders.name()).value_or(QStringList());
}

ProjectCatalog::StringMap ProjectCatalog::folderColorsAtLaunch()
{
    const std::optional<QVariantMap> stored = Defaults::shared().dictionary(SettingsKeys::folderColors.name());
    if (!stored)
        return {};
    StringMap colors;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // All or nothing: a single value that is not a string drops all the stored colours, and
        // adoption fills them again from the manifest.
        if (it.value().typeId() != QMetaType::QString)
            return {};
        colors.insert(it.key(), it.value().toString());
    }
    return colors;
}

// ---- Published values

void ProjectCatalog::storeSetting(const std::function<void()> &store, Persist persist)
{
    // Behind the writes queued before it, or the setting could be overtaken by an older one.
    if (persist == Persist::onWriter || m_writer.busy())
        m_writer.post(
            [store] {
                store();
                return true;
            },
            {});
    else
        store();
}

// The setting is stored before the equality test, so even an unchanged list reaches it, while the
// hooks run only on a real change: willChange with the old list still in place, foldersChanged
// with the new one.
void ProjectCatalog::assignFolders(QStringList folders, Persist persist)
{
    storeSetting([folders] { Defaults::shared().set(SettingsKeys::folders.name(), folders); }, persist);
    if (m_folders == folders)
        return;
    m_hooks.willChange();
    m_folders = std::move(folders);
    m_hooks.foldersChanged();
}

// Follows the same order as assignFolders. The colours are copied into a QVariantMap because that
// is the form folderColorsAtLaunch reads back from the settings.
void ProjectCatalog::assignFolderColors(StringMap colors, Persist persist)
{
    QVariantMap stored;
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        stored.insert(it.key(), it.value());
    storeSetting([stored] { Defaults::shared().set(SettingsKeys::folderColors.name(), stored); }, persist);
    if (m_folderColors == colors)
        return;
    m_hooks.willChange();
    m_folderColors = std::move(colors);
    m_hooks.folderColorsChanged();
}

// Publishes twice, first without the old name and then with the new one, so the colour hooks can
// run two times for one move. A project without a colour changes nothing.
void ProjectCatalog::moveColor(const QString &from, const QString &to, Persist persist)
{
    const auto color = m_folderColors.constFind(from);
    if (color == m_folderColors.cend())
        return;
    // Copied out now: the first assignment replaces m_folderColors, and the iterator must not be
    // used after that.
    const QString value = color.value();
    StringMap colors = m_folderColors;
    colors.remove(from);
    assignFolderColors(colors, persist);
    // A colour the new name already had is replaced by the moved one.
    colors.insert(to, value);
    assignFolderColors(colors, persist);
}

// Waits only while work begun through startWork is pending. Without the wait an edit could read
// the manifest while the write thread is changing it, and whichever wrote last would undo the
// other's change.
void ProjectCatalog::waitForWork()
{
    if (m_working > 0)
        m_writer.waitForIdle();
}

// Sets the project of one meeting, or removes it when the project is null or empty. The callback
// asks for a write only when the key really changes, and alreadySo makes an unchanged file count
// as success. If the callback never gets to run, alreadySo stays false and only the result of the
// update counts.
bool ProjectCatalog::writeFolderKey(const QString &meetingFolder, const std::optional<QString> &project)
{
    // A damaged "meta.json" is left alone rather than replaced by the one key.
    bool alreadySo = false;
    const bool written = MetaFile::update(meetingFolder, [&](QJsonObject &meta) {
        if (project && !project->isEmpty()) {
            alreadySo = meta.value(s_folderKey) == QJsonValue(*project);
            if (!alreadySo)
                meta.insert(s_folderKey, *project);
        } else {
            alreadySo = !meta.contains(s_folderKey);
            meta.remove(s_folderKey);
        }
        return !alreadySo;
    });
    return written || alreadySo;
}

void ProjectCatalog::moveProjectFiles(const QString &from, const QString &to)
{
    ProjectFiles::moveProjectFiles(from, to);
}

// ---- Adoption, on every reload

ProjectCatalog::SpelledProjects ProjectCatalog::spelledProjects(const QList<Meeting> &meetings)
{
    // Per spelling, its key and its newest and oldest meeting (on equal dates the later one in
    // the list counts as newer, as a stable sort oldest first would leave them).
    SpelledProjects bySpelling;
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        const Meeting &meeting = meetings[i];
        if (!meeting.folderName || meeting.folderName->isEmpty())
            continue;
        auto found = bySpelling.find(*meeting.folderName);
        if (found == bySpelling.end()) {
            bySpelling.insert(*meeting.folderName, Spelled{ProjectNames::key(*meeting.folderName), i, i});
            continue;
        }
        // The negated test lets an equal date move newestAt forward, while the strict one below
        // leaves oldestAt alone: two meetings of the same date at places 3 and 7 give newestAt 7
        // and oldestAt 3.
        if (!(meeting.date < meetings[found->newestAt].date))
            found->newestAt = i;
        if (meeting.date < meetings[found->oldestAt].date)
            found->oldestAt = i;
    }
    return bySpelling;
}

// Works in a fixed order: live tombstones, the winning spelling of each key, the meetings that
// lost, the order of the list, the colours, the ids, and last the manifest. Each step uses the
// result of those before it; the list, for instance, can be built only once deleted names have
// left the spellings.
void ProjectCatalog::adoptFoldersFromMeetings(const SpelledProjects *counted)
{
    // A reload since a completion failed: the next one may try it again.
    m_resumeHeld = false;
    // The manifest and the members are being written on the write thread: the reload after
    // that adopts what they say.
    if (m_working > 0)
        return;
    ProjectFiles::migrateSynthesisToFileIfNeeded();

    // A damaged manifest is kept aside, not written over; the projects come from memory, from
    // the meetings and from what of it still reads.
    const std::optional<FoldersManifest> salvaged = FoldersManifest::setAsideIfDamaged();
    FoldersManifest manifest = salvaged ? *salvaged : FoldersManifest::read();
    // One instant judges both tombstone maps, so a project and its colour deleted together also
    // expire together.
    const QDateTime now = ::Clock::shared().now();

    // Expired tombstones are not copied, and so they drop out of the manifest with the write at
    // the end.
    QMap<QString, QDateTime> tombstones;
    for (auto it = manifest.tombstones.cbegin(); it != manifest.tombstones.cend(); ++it)
        if (FoldersManifest::isLive(it.value(), now))
            tombstones.insert(it.key(), it.value());

    // A library holds few project names and many meetings: one pass over the meetings (made on
    // the reading thread when the caller has it).
    // Counted from another list than the one held (an index past it, a meeting not of that
    // spelling there): counted again here.
    const auto countsHeld = [this](const SpelledProjects &spellings) {
        return std::all_of(spellings.keyValueBegin(), spellings.keyValueEnd(), [this](const auto &entry) {
            const auto &[spelling, spelled] = entry;
            return spelled.newestAt < m_meetings.size() && spelled.oldestAt < m_meetings.size()
                && m_meetings[spelled.newestAt].folderName == spelling
                && m_meetings[spelled.oldestAt].folderName == spelling;
        });
    };
    const SpelledProjects bySpelling = counted && countsHeld(*counted) ? *counted : spelledProjects(m_meetings);
    QSet<QString> inUse;
    for (const Spelled &spelled : std::as_const(bySpelling))
        if (!spelled.key.isEmpty())
            inUse.insert(spelled.key);
    // A project that meetings still name cannot stay deleted.
    for (const QString &key : std::as_const(inUse))
        tombstones.remove(key);

    // The newest meeting's spelling wins, then the manifest's, then the published list's. The
    // meetings' keys come in the order of their oldest meeting.
    Spellings spellings;
    for (const QString &name : std::as_const(m_folders))
        spellings.set(name);
    for (const QString &name : std::as_const(manifest.folders))
        spellings.set(name);
    // The meetings of one key, over all its spellings: the oldest decides where the key comes
    // among the others, the newest which spelling wins.
    struct Keyed {
        const Meeting *oldest = nullptr;
        qsizetype oldestAt = 0;
        const Meeting *newest = nullptr;
        qsizetype newestAt = 0;
        QString winner;
    };
    QHash<QString, Keyed> byKey;
    for (auto it = bySpelling.cbegin(); it != bySpelling.cend(); ++it) {
        Keyed &keyed = byKey[it->key];
        const Meeting *oldest = &m_meetings[it->oldestAt];
        const Meeting *newest = &m_meetings[it->newestAt];
        // On equal dates the earlier place in the list is the older one and the later place the
        // newer, as in spelledProjects. The places are needed because the hash yields the
        // spellings in no fixed order.
        const bool older = !keyed.oldest || oldest->date < keyed.oldest->date
            || (!(keyed.oldest->date < oldest->date) && it->oldestAt < keyed.oldestAt);
        if (older) {
            keyed.oldest = oldest;
            keyed.oldestAt = it->oldestAt;
        }
        // With "Alfa" last met on 3 May and "ALFA" on 5 May under one key, the winner ends up
        // "ALFA", whichever of the two is walked first.
        const bool newer = !keyed.newest || keyed.newest->date < newest->date
            || (!(newest->date < keyed.newest->date) && it->newestAt > keyed.newestAt);
        if (newer) {
            keyed.newest = newest;
            keyed.newestAt = it->newestAt;
            keyed.winner = it.key();
        }
    }
    // Pointers into byKey stay valid because the hash is not changed from here on.
    QList<const Keyed *> keyOrder;
    for (const Keyed &keyed : std::as_const(byKey))
        keyOrder.append(&keyed);
    // The place breaks ties between dates, and no two keys share a place, so the result does not
    // depend on how the hash was walked.
    std::sort(keyOrder.begin(), keyOrder.end(), [](const Keyed *a, const Keyed *b) {
        if (a->oldest->date < b->oldest->date)
            return true;
        if (b->oldest->date < a->oldest->date)
            return false;
        return a->oldestAt < b->oldestAt;
    });
    for (const Keyed *keyed : std::as_const(keyOrder))
        spellings.set(keyed->winner);
    // Comes after all the sources, so a deleted name that the published list or the manifest still
    // holds is dropped here. Keys in use have already lost their tombstone and stay.
    for (auto it = tombstones.cbegin(); it != tombstones.cend(); ++it)
        spellings.remove(it.key());

    // Meetings whose spelling lost are written with the winning one; usually there are none.
    QHash<QString, QString> respellTo; // spelling → the one that won for its key
    for (auto it = bySpelling.cbegin(); it != bySpelling.cend(); ++it) {
        const auto found = spellings.byKey.constFind(it->key);
        if (found != spellings.byKey.cend() && found.value() != it.key())
            respellTo.insert(it.key(), found.value());
    }
    QHash<QString, QString> respelled;
    if (!respellTo.isEmpty()) {
        for (const Meeting &meeting : m_meetings) {
            if (!meeting.folderName)
                continue;
            const auto to = respellTo.constFind(*meeting.folderName);
            if (to == respellTo.cend())
                continue;
            (void)writeFolderKey(meeting.folder, to.value());
            // Noted whatever the file write gave, so that what is shown has one spelling per
            // project in either case.
            respelled.insert(meeting.id, to.value());
        }
    }
    if (!respelled.isEmpty())
        m_hooks.respellMeetings(respelled, {});

    // The projects already published, in their present order but with the winning spelling. Names
    // that lost their key to a tombstone fall out, and of two entries with the same key only the
    // first is kept.
    QStringList kept;
    QSet<QString> seen;
    for (const QString &name : std::as_const(m_folders)) {
        const QString key = ProjectNames::key(name);
        const auto found = spellings.byKey.constFind(key);
        if (found == spellings.byKey.cend() || seen.contains(key))
            continue;
        kept.append(found.value());
        seen.insert(key);
    }
    // What the manifest or the meetings know and the published list does not.
    QStringList added;
    for (const QString &key : std::as_const(spellings.keys))
        if (!seen.contains(key))
            added.append(spellings.byKey.value(key));
    added = ProjectNames::looseSorted(added);

    // A list the user keeps alphabetical stays so; a hand-made order keeps its order.
    QStringList result;
    // With [Alfa, Gamma] kept and [Beta] added the result is Alfa, Beta, Gamma; with [Gamma, Alfa]
    // kept it is Gamma, Alfa, Beta. An empty kept list counts as sorted.
    if (kept == ProjectNames::looseSorted(kept))
        result = ProjectNames::looseSorted(kept + added);
    else
        result = kept + added;
    // Tested here as well because assignFolders would store the setting even for an equal list.
    if (result != m_folders)
        assignFolders(result);

    QMap<QString, QDateTime> colorTombstones;
    for (auto it = manifest.colorTombstones.cbegin(); it != manifest.colorTombstones.cend(); ++it)
        if (FoldersManifest::isLive(it.value(), now))
            colorTombstones.insert(it.key(), it.value());
    StringMap colors = manifest.colors;
    // For a name both sides hold, the manifest's colour stands. One known only in memory is added,
    // unless a live tombstone says it was removed.
    for (auto it = m_folderColors.cbegin(); it != m_folderColors.cend(); ++it)
        if (!colors.contains(it.key()) && !colorTombstones.contains(ProjectNames::key(it.key())))
            colors.insert(it.key(), it.value());
    // The loop above kept tombstoned keys out only for colours from memory; this one clears them
    // from the manifest's own.
    for (auto it = colors.begin(); it != colors.end();) {
        if (colorTombstones.contains(ProjectNames::key(it.key())))
            it = colors.erase(it);
        else
            ++it;
    }
    if (colors != m_folderColors)
        assignFolderColors(colors);

    // Ids are stored under folded keys, so the list is folded before the comparison. The id of a
    // project no longer listed is dropped.
    QSet<QString> listedKeys;
    for (const QString &name : std::as_const(result))
        listedKeys.insert(ProjectNames::key(name));
    QMap<QString, QString> ids;
    for (auto it = manifest.ids.cbegin(); it != manifest.ids.cend(); ++it)
        if (listedKeys.contains(it.key()))
            ids.insert(it.key(), it.value());

    (void)FoldersManifest::write({result, tombstones, colors, colorTombstones, ids});
}

// Applies the tests of resumeInterruptedRename without changing anything, so a caller can ask
// first. A journal that exists but cannot be read still gives true when it may be written, because
// the resume is what removes it.
bool ProjectCatalog::hasRenameToResume() const
{
    if (m_working > 0 || m_resumeHeld || !FileIO::exists(RenameJournal::path()))
        return false;
    const std::optional<RenameJournal::Entry> pending = RenameJournal::pending();
    // An entry without an owner, or whose owner no longer runs, is free to complete. So is one
    // owned by this very process: with m_working at zero no rename is under way here, so that one
    // was left unfinished.
    if (pending && pending->owner && *pending->owner != RenameJournal::self()
        && RenameJournal::isRunning(*pending->owner))
        return false;
    return FileIO::mayWrite(RenameJournal::path());
}

// Runs the journal's rename again from the meetings as they are loaded now. Those still under the
// old name become the members; those already rewritten carry the new name and are not written a
// second time.
void ProjectCatalog::resumeInterruptedRename()
{
    if (m_working > 0 || m_resumeHeld || !FileIO::exists(RenameJournal::path()))
        return;
    const std::optional<RenameJournal::Entry> pending = RenameJournal::pending();
    if (!pending) {
        RenameJournal::finish(); // unreadable: nothing it says can be done
        return;
    }
    // Another process renames this project now: its rename is not one cut short.
    if (pending->owner && *pending->owner != RenameJournal::self() && RenameJournal::isRunning(*pending->owner)) {
        // exchange sets the flag and yields its former value, so the line is logged the first time
        // only.
        if (!std::exchange(m_toldOwned, true))
            Log::line(Log::Area::norvane,
                QStringLiteral("rinomina del progetto «%1» in «%2» in corso in un altro processo (%3)")
                    .arg(pending->from, pending->to, QString::number(pending->owner->pid)));
        return;
    }
    // A library another process writes is that process's to complete.
    if (!FileIO::mayWrite(RenameJournal::path()))
        return;
    Log::line(Log::Area::norvane,
        QStringLiteral("rinomina interrotta del progetto «%1» in «%2»: la completo").arg(pending->from, pending->to));

    // The journal is there already: one not written again with this process as its owner
    // still covers the completion.
    RenameWrite write{.journal = *pending,
        .mustRecord = false,
        .ownJournal = true,
        .manifest = true,
        .loose = false,
        .members = {},
        .leftovers = {}};
    QHash<QString, QString> shown;
    QList<qsizetype> places;
    for (qsizetype i = 0; i < m_meetings.size(); ++i) {
        const Meeting &meeting = m_meetings[i];
        // The folder of each loaded meeting is listed, not just the members': one that already
        // carries the new name no longer matches, yet may still have a file left over from the
        // interrupted run.
        write.leftovers.append(meeting.folder);
        if (meeting.folderName == pending->from) {
            write.members.append(meeting.folder);
            shown.insert(meeting.id, pending->to);
            places.append(i);
        }
    }
    // It can take a while in a large library: the user hears what is going on, the log how far.
    if (!write.members.isEmpty())
        LocalNotice::show(QCoreApplication::translate("MeetingStore", "Norvane · Rinomina del progetto in corso"),
            QCoreApplication::translate("MeetingStore",
                "Completo la rinomina del progetto «%1» in «%2», rimasta a metà: %3 riunioni da aggiornare, "
                "può volerci qualche secondo.")
                .arg(pending->from, pending->to, QString::number(write.members.size())));
    // Taken before showRenamed changes both, for renameWritten to put back if need be.
    const QStringList foldersBefore = m_folders;
    const StringMap colorsBefore = m_folderColors;
    showRenamed(pending->from, pending->to, shown, places);
    // The way back for the same meetings: each id with the old name.
    QHash<QString, QString> shownBefore;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        shownBefore.insert(it.key(), pending->from);
    // Copies for the completion, which runs after this function and its journal entry are gone.
    const QString from = pending->from;
    const QString to = pending->to;
    // Shared because the write sets it and the completion reads it, both after this function has
    // returned. With mustRecord false, writeRename sets it to true even when the journal cannot be
    // written again, so a resumed rename is not rolled back.
    auto begun = std::make_shared<bool>(false);
    startWork(
        true,
        [write, begun](const FolderKeyRewrite::Progress &progress) {
            // The log says how far it got.
            return writeRename(
                write,
                [&progress](qsizetype done, qsizetype total) {
                    // The count still goes to startWork's progress and from there to the hooks;
                    // the log line is added for a resumed rename only.
                    progress(done, total);
                    Log::line(Log::Area::norvane,
                        QStringLiteral("rinomina del progetto: %1 riunioni su %2").arg(done).arg(total));
                },
                *begun);
        },
        [this, from, to, begun, foldersBefore, colorsBefore, shownBefore](bool saved) {
            Log::line(Log::Area::norvane,
                saved ? QStringLiteral("rinomina del progetto «%1» in «%2»: completata").arg(from, to)
                      : QStringLiteral("rinomina del progetto «%1» in «%2»: non completata, riprovo più avanti")
                            .arg(from, to));
            renameWritten(from, to, *begun, saved, foldersBefore, colorsBefore, shownBefore);
        });
}

// ---- Operations

StoreResult ProjectCatalog::createFolder(const QString &name)
{
    waitForWork();
    // Stored in composed Unicode form, so an "é" typed as a letter plus a combining accent becomes
    // the single character.
    const QString trimmed = TextKit::nfc(TextKit::trimWhitespaceAndNewlines(name));
    // The comparison is loose: a name that looseEquals takes for a listed one is refused as a
    // duplicate.
    if (trimmed.isEmpty() || isListedLoosely(m_folders, trimmed))
        return std::unexpected(StoreError::refused());
    QStringList list = m_folders;
    // Goes before the first name that sorts after it, or to the end if there is none. An
    // alphabetical list stays so: "Beta" lands between "Alfa" and "Gamma". In the hand-made order
    // Gamma, Alfa it comes first, giving Beta, Gamma, Alfa.
    const auto after
        = std::find_if(list.begin(), list.end(), [&](const QString &n) { return ProjectNames::looseLess(trimmed, n); });
    list.insert(after, trimmed);

    // The manifest first: a project it does not hold would be gone at the next launch.
    FoldersManifest manifest = FoldersManifest::read();
    manifest.folders = list;
    const QString key = ProjectNames::key(trimmed);
    // Both tombstones of an earlier project of this name must go: the next adoption would
    // otherwise drop the new project because of the one and its colour because of the other.
    manifest.tombstones.remove(key);
    manifest.colorTombstones.remove(key);
    if (!FoldersManifest::write(manifest)) {
        Log::line(Log::Area::norvane,
            QStringLiteral("progetto «%1» non creato: _folders.json non scritto").arg(trimmed));
        return std::unexpected(StoreError::notSaved());
    }
    // Reached only once the manifest is written, so a failed save leaves the shown list as it was.
    assignFolders(list);
    return {};
}

StoreResult ProjectCatalog::renameFolder(const QString &oldName, const QString &newName)
{
    const QString trimmed = TextKit::nfc(TextKit::trimWhitespaceAndNewlines(newName));
    // One rename at a time: its journal is the only one, and a rename left unfinished is
    // completed before another begins.
    if (trimmed.isEmpty() || trimmed == oldName || m_renaming > 0 || FileIO::exists(RenameJournal::path()))
        return std::unexpected(StoreError::refused());
    // The project's own entry is passed over, so a new spelling that is loosely equal to the old
    // one is accepted. Renaming onto another listed project is refused and does not merge the two.
    for (const QString &listed : std::as_const(m_folders))
        if (listed != oldName && ProjectNames::looseEquals(listed, trimmed))
            return std::unexpected(StoreError::refused());

    // With mustRecord set, a journal that cannot be written stops the rename before it changes
    // anything on disk. No leftovers are given, so writeRename does not go looking for files of an
    // earlier run.
    RenameWrite write{.journal = {oldName, trimmed, std::nullopt},
        .mustRecord = true,
        .ownJournal = true,
        .manifest = true,
        .loose = false,
        .members = {},
        .leftovers = {}};
    // The names to show now and the names to go back to, by meeting id; `places` holds the
    // positions of the same meetings in the list.
    QHash<QString, QString> shown;
    QHash<QString, QString> shownBefore;
    QList<qsizetype> places;
    for (qsizetype i = 0; i < m_meetings.size(); ++i) {
        if (m_meetings[i].folderName == oldName) {
            write.members.append(m_meetings[i].folder);
            shown.insert(m_meetings[i].id, trimmed);
            shownBefore.insert(m_meetings[i].id, oldName);
            places.append(i);
        }
    }
    const QStringList foldersBefore = m_folders;
    const StringMap colorsBefore = m_folderColors;
    // The new name is shown before anything is on disk. The success returned below therefore means
    // only that the rename was accepted; how the write went is known later, in renameWritten.
    showRenamed(oldName, trimmed, shown, places);
    auto begun = std::make_shared<bool>(false);
    startWork(
        true,
        [write, begun](const FolderKeyRewrite::Progress &progress) { return writeRename(write, progress, *begun); },
        [this, oldName, trimmed, begun, foldersBefore, colorsBefore, shownBefore](
            bool saved) { renameWritten(oldName, trimmed, *begun, saved, foldersBefore, colorsBefore, shownBefore); });
    return {};
}

void ProjectCatalog::showRenamed(const QString &oldName,
    const QString &newName,
    const QHash<QString, QString> &shown,
    const QList<qsizetype> &places)
{
    QStringList list = m_folders;
    // Replaced in place, so the project keeps its position. A resumed rename may find the new name
    // listed already: [Alfa, Beta, Gamma] with Alfa renamed to Gamma becomes [Gamma, Beta, Gamma],
    // then [Gamma, Beta].
    std::replace(list.begin(), list.end(), oldName, newName);
    list.removeDuplicates();
    // The settings go through the writer, so they are queued ahead of the rename that the callers
    // post next.
    assignFolders(list, Persist::onWriter);
    moveColor(oldName, newName, Persist::onWriter);
    if (!shown.isEmpty())
        m_hooks.respellMeetings(shown, places);
}

// Ends a rename in one of three ways. Not begun: the earlier list, colours and names are shown
// again. Saved: nothing is left to do. Begun but not finished: the new names stay, since part of
// the disk may already have them. A remote rename passes begun as true, so its empty "before"
// values are not used.
void ProjectCatalog::renameWritten(const QString &oldName,
    const QString &newName,
    bool begun,
    bool saved,
    const QStringList &foldersBefore,
    const StringMap &colorsBefore,
    const QHash<QString, QString> &shownBefore)
{
    if (!begun) {
        // Nothing was written: what is shown goes back to what the disk says.
        assignFolders(foldersBefore, Persist::onWriter);
        assignFolderColors(colorsBefore, Persist::onWriter);
        if (!shownBefore.isEmpty())
            m_hooks.respellMeetings(shownBefore, {});
        LocalNotice::show(QCoreApplication::translate("MeetingStore", "Norvane · Progetto non rinominato"),
            QCoreApplication::translate("MeetingStore",
                "Non sono riuscito a rinominare il progetto «%1» (disco pieno o cartella non scrivibile): non è stato "
                "cambiato niente. Riprova quando il disco è di nuovo disponibile.")
                .arg(oldName));
        return;
    }
    if (saved)
        return;
    // The journal stays: a later reload completes the rename, not the one that follows now.
    m_resumeHeld = true;
    // The newline keeps pairs apart: "a" with "bc" and "ab" with "c" would otherwise give the same
    // text. The set lets the notice appear once for a pair, however many later attempts fail.
    const QString told = oldName + u'\n' + newName;
    if (!m_toldUnfinished.contains(told)) {
        m_toldUnfinished.insert(told);
        LocalNotice::show(QCoreApplication::translate("MeetingStore", "Norvane · Rinomina del progetto non finita"),
            QCoreApplication::translate("MeetingStore",
                "Alcune riunioni del progetto «%1» non sono state ancora rinominate in «%2» (disco pieno o cartella "
                "non "
                "scrivibile). Norvane finisce la rinomina da solo appena il disco è di nuovo disponibile: non serve "
                "rifarla.")
                .arg(oldName, newName));
    }
}

// Queues a long write and counts it from before it is posted until its completion runs, so
// m_working covers the time in the queue as well as the run itself. `write` runs on the write
// thread and must use only what it captured; `finished` learns whether it succeeded.
void ProjectCatalog::startWork(bool rename,
    std::function<bool(const FolderKeyRewrite::Progress &)> write,
    std::function<void(bool saved)> finished)
{
    ++m_working;
    // Counted apart so that renameFolder is refused during another rename but not during a
    // deletion.
    if (rename)
        ++m_renaming;
    m_hooks.workStarted();
    StoreWriter *writer = &m_writer;
    // Told here a few times as the files are put in place.
    const FolderKeyRewrite::Progress progress = [this, writer](qsizetype done, qsizetype total) {
        writer->report([this, done, total] { m_hooks.workProgressed(done, total); });
    };
    m_writer.post([write = std::move(write), progress] { return write(progress); },
        [this, rename, finished = std::move(finished)](bool saved) {
            // Lowered before `finished` and workFinished run: a reload that either brings about
            // would otherwise find work pending and adopt nothing.
            --m_working;
            if (rename)
                --m_renaming;
            finished(saved);
            m_hooks.workFinished();
        });
}

// The disk side of a rename, run on the write thread: journal, manifest, members, leftovers,
// project files. After the journal, a failed step does not stop those that follow; it only makes
// `saved` false, which keeps the journal for another attempt.
bool ProjectCatalog::writeRename(const RenameWrite &write, const FolderKeyRewrite::Progress &progress, bool &begun)
{
    // Recorded before the first change, removed after the last: a rename cut short or left half
    // done is completed by a later reload.
    // Another rename's journal (one left unfinished) is not written over: that one is still to
    // be completed, and this one goes on without.
    const bool another = !write.ownJournal && FileIO::exists(RenameJournal::path());
    // A journal found while ownJournal is set belongs to this same rename, so it is written again
    // with the entry given.
    const bool recorded = !another && RenameJournal::begin(write.journal);
    // Tells the caller whether the disk may have changed. It is false in one case only: the
    // journal was required and could not be written.
    begun = recorded || !write.mustRecord;
    if (!begun)
        return false; // not even begun: nothing was changed
    // When no journal could be written at all, the result is already "not saved", even if the
    // steps below succeed. Another rename's journal does not count against this one.
    bool saved = recorded || another;
    // The call stands before `&& saved` so that it is made even when `saved` is already false; the
    // same holds for the rewrite of the members below.
    if (write.manifest)
        saved = renameInManifest(write.journal.from, write.journal.to) && saved;
    // The trash's members are looked for here too: listing it waits on the disk.
    QStringList leftovers = write.leftovers;
    QStringList members = write.members;
    const QString &from = write.journal.from;
    // A remote rename matches the trash loosely, as it did the loaded meetings, and the others
    // match it exactly. An empty leftovers list means no cleaning was asked for, so the trash's
    // folders are not added to it either.
    members += trashMembers(
        [&](const std::optional<QString> &project) {
            return project && (write.loose ? ProjectNames::looseEquals(*project, from) : *project == from);
        },
        write.leftovers.isEmpty() ? nullptr : &leftovers);
    saved = FolderKeyRewrite::run(members, write.journal.to, progress) && saved;
    // A rewrite cut short may have left its new bytes beside files it had not yet replaced.
    for (const QString &folder : std::as_const(leftovers)) {
        const QString left = FolderKeyRewrite::pendingPath(folder);
        if (FileIO::exists(left))
            (void)FileIO::removeFile(left);
    }
    moveProjectFiles(write.journal.from, write.journal.to);
    // Removed only when this call wrote it and no step reported a failure. If the journal there is
    // another rename's, `recorded` is false and it stays.
    if (saved && recorded)
        RenameJournal::finish();
    return saved;
}

// Reads the manifest anew on the write thread, so it builds on what earlier jobs wrote rather than
// on what was shown when the rename was asked for.
bool ProjectCatalog::renameInManifest(const QString &oldName, const QString &trimmed)
{
    FoldersManifest manifest = FoldersManifest::read();
    const QString oldKey = ProjectNames::key(oldName);
    const QString newKey = ProjectNames::key(trimmed);
    // Lets a resumed rename run this step twice. On the second run the old name is gone, the new
    // one is listed and no id is left under the old key, so success is reported without a write.
    if (!isListedLoosely(manifest.folders, oldName) && isListedLoosely(manifest.folders, trimmed)
        && !manifest.ids.contains(oldKey))
        return true; // renamed already
    manifest.folders = withoutLoose(manifest.folders, oldName);
    // The new name goes to the end of the manifest's list. The shown position does not suffer, as
    // adoption follows the published list for names it already holds and writes that order back.
    if (!isListedLoosely(manifest.folders, trimmed))
        manifest.folders.append(trimmed);
    manifest.tombstones.remove(newKey);
    manifest.colorTombstones.remove(newKey);
    // The old name's tombstone keeps it from coming back through a list that still holds it. A new
    // spelling with the same key gets none, or the tombstone would delete the renamed project
    // itself.
    if (oldKey != newKey)
        manifest.tombstones.insert(oldKey, ::Clock::shared().now());
    // Gathered apart and inserted after the loop, so the walk does not meet its own additions. If
    // several spellings of the old name had a colour, the last one walked provides it.
    QMap<QString, QString> moved;
    for (auto it = manifest.colors.begin(); it != manifest.colors.end();) {
        if (ProjectNames::looseEquals(it.key(), oldName)) {
            moved.insert(trimmed, it.value());
            it = manifest.colors.erase(it);
        } else {
            ++it;
        }
    }
    manifest.colors.insert(moved);
    // The id follows the project to its new key, so it stays the same project under another name.
    // When the key does not change the id is already in its place.
    if (const auto id = manifest.ids.constFind(oldKey); id != manifest.ids.cend() && oldKey != newKey) {
        // Copied before the removal, after which the iterator may no longer be used.
        const QString projectID = id.value();
        manifest.ids.remove(oldKey);
        manifest.ids.insert(newKey, projectID);
        ProjectMarks::markRenamed(projectID);
    }
    return FoldersManifest::write(manifest);
}

// Puts the published list into the manifest and keeps its tombstones, colours and ids as read.
// Callers wait for pending work and publish the new order first; if the write fails, that order
// stays shown and the caller gets notSaved.
StoreResult ProjectCatalog::storeOrder()
{
    FoldersManifest manifest = FoldersManifest::read();
    manifest.folders = m_folders;
    return savedIf(FoldersManifest::write(manifest));
}

StoreResult ProjectCatalog::moveFolder(const QString &name, bool up)
{
    waitForWork();
    const qsizetype index = m_folders.indexOf(name);
    if (index < 0)
        return std::unexpected(StoreError::refused());
    // Up is towards the start of the list. In a list of three, moving the first up gives -1 and
    // moving the last down gives 3; both are refused.
    const qsizetype target = up ? index - 1 : index + 1;
    if (target < 0 || target >= m_folders.size())
        return std::unexpected(StoreError::refused());
    QStringList list = m_folders;
    list.swapItemsAt(index, target);
    assignFolders(list);
    return storeOrder();
}

StoreResult ProjectCatalog::sortFoldersAlphabetically()
{
    waitForWork();
    // Once sorted, the list stays so: adoption recognises an alphabetical list and sorts new
    // projects into it.
    assignFolders(ProjectNames::looseSorted(m_folders));
    return storeOrder();
}

StoreResult ProjectCatalog::reorderFolder(const QString &name, const QString &before)
{
    waitForWork();
    // `before` has to be a listed project other than the one moved, so this call can never place a
    // project last.
    if (name == before || !m_folders.contains(name) || !m_folders.contains(before))
        return std::unexpected(StoreError::refused());
    QStringList list = m_folders;
    list.removeAll(name);
    // The position is looked up after the removal, which shifts what came behind. Moving A before
    // C in A, B, C leaves B, C with C at 1, and the result is B, A, C.
    list.insert(list.indexOf(before), name);
    assignFolders(list);
    return storeOrder();
}

StoreResult ProjectCatalog::setFolderColor(const QString &name, const std::optional<QString> &color)
{
    waitForWork();
    ProjectMarks::markColored(FoldersManifest::projectID(name));
    FoldersManifest manifest = FoldersManifest::read();
    StringMap colors = m_folderColors;
    const QString key = ProjectNames::key(name);
    // A null and an empty colour both mean removal.
    if (color && !color->isEmpty()) {
        colors.insert(name, *color);
        manifest.colors.insert(name, *color);
        // A live tombstone left here would make the next adoption drop the colour just set.
        manifest.colorTombstones.remove(key);
    } else {
        colors.remove(name);
        // The manifest may hold the colour under another spelling of the name, so each loosely
        // equal key is removed.
        removeLooseKeys(manifest.colors, name);
        // The removal wins over colours other computers still hold, for the tombstone's life.
        manifest.colorTombstones.insert(key, ::Clock::shared().now());
    }
    if (!FoldersManifest::write(manifest)) {
        Log::line(Log::Area::norvane, QStringLiteral("colore del progetto «%1» non salvato").arg(name));
        return std::unexpected(StoreError::notSaved());
    }
    // Shown only after the manifest holds the change; when the save fails the old colour stays.
    assignFolderColors(colors);
    return {};
}

// Takes the project off the list, its colour and its meetings' names at once, and leaves the
// manifest and the files to the writer. The meetings themselves are kept; they only lose their
// project. There is no wait for earlier work, because the manifest is read inside the posted job,
// behind the writes queued before it.
StoreResult ProjectCatalog::deleteFolder(const QString &name)
{
    QStringList list = m_folders;
    list.removeAll(name);
    assignFolders(list, Persist::onWriter);
    StringMap colors = m_folderColors;
    colors.remove(name);
    assignFolderColors(colors, Persist::onWriter);

    QStringList members;
    QHash<QString, QString> shown;
    QList<qsizetype> places;
    for (qsizetype i = 0; i < m_meetings.size(); ++i) {
        if (m_meetings[i].folderName == name) {
            members.append(m_meetings[i].folder);
            shown.insert(m_meetings[i].id, QString());
            places.append(i);
        }
    }
    if (!shown.isEmpty())
        m_hooks.respellMeetings(shown, places);
    startWork(
        false,
        [name, members](const FolderKeyRewrite::Progress &progress) mutable {
            // The tombstone first: the members' files follow.
            FoldersManifest manifest = FoldersManifest::read();
            const QString key = ProjectNames::key(name);
            const QDateTime now = ::Clock::shared().now();
            manifest.folders = withoutLoose(manifest.folders, name);
            // Keeps the project from returning through a list that still names it. A loaded
            // meeting that still carries the name outweighs it: adoption then lifts the tombstone
            // and lists the project again.
            manifest.tombstones.insert(key, now);
            removeLooseKeys(manifest.colors, name);
            manifest.colorTombstones.insert(key, now);
            if (const auto id = manifest.ids.constFind(key); id != manifest.ids.cend()) {
                // The mark is kept by id, so it is cleared while the iterator still gives one.
                ProjectMarks::clearRenamed(id.value());
                manifest.ids.remove(key);
            }
            bool saved = FoldersManifest::write(manifest);
            // Meetings in the trash lose the project too; one put back later with the old name
            // would bring the deleted project back at the next adoption.
            members += trashMembers([&name](const std::optional<QString> &project) { return project == name; });
            saved = FolderKeyRewrite::run(members, std::nullopt, progress) && saved;
            return saved;
        },
        [](bool saved) {
            if (!saved)
                LocalNotice::show(QCoreApplication::translate("MeetingStore", "Norvane · Progetto non aggiornato"),
                    QCoreApplication::translate("MeetingStore",
                        "Alcune riunioni del progetto non sono state aggiornate (disco pieno o cartella non "
                        "scrivibile): restano dove erano. Riprova quando il disco è di nuovo disponibile."));
        });
    return {};
}

// Without a project, returns the meetings outside the published list: those with no name and those
// whose name is not listed. If only "Alfa" is listed, a meeting under "Beta" is returned both for
// null and for "Beta". Names are compared exactly.
QList<Meeting> ProjectCatalog::meetingsIn(const std::optional<QString> &project) const
{
    QList<Meeting> out;
    for (const Meeting &meeting : m_meetings) {
        if (project) {
            if (meeting.folderName == *project)
                out.append(meeting);
        } else if (!meeting.folderName || !m_folders.contains(*meeting.folderName)) {
            out.append(meeting);
        }
    }
    return out;
}

// Changes what is shown and the settings copy; the manifest is not written here.
void ProjectCatalog::publishSyncedFolders(const QStringList &folders)
{
    assignFolders(folders);
}

void ProjectCatalog::publishSyncedColor(const QString &name, const std::optional<QString> &color)
{
    const auto current = m_folderColors.constFind(name);
    // Nothing to do when the given colour is the one shown, or when none is given and none is
    // shown. Returning here also spares the settings write that assignFolderColors makes for equal
    // colours.
    if (color ? current != m_folderColors.cend() && current.value() == *color : current == m_folderColors.cend())
        return;
    StringMap colors = m_folderColors;
    if (color)
        colors.insert(name, *color);
    else
        colors.remove(name);
    assignFolderColors(colors);
}

// Carries out a rename that sync has decided. It differs from renameFolder in that names are
// matched loosely, the manifest is left alone, an existing journal does not refuse it, and a
// failed write is not rolled back but left to be completed.
StoreResult ProjectCatalog::applyRemoteRename(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return std::unexpected(StoreError::refused());
    QStringList list = m_folders;
    for (QString &name : list)
        if (ProjectNames::looseEquals(name, from))
            name = to;
    assignFolders(list, Persist::onWriter);
    moveColor(from, to, Persist::onWriter);

    // Collected before the new names are published, since the match is on the old one.
    QStringList members;
    for (const Meeting &meeting : m_meetings)
        if (meeting.folderName && ProjectNames::looseEquals(*meeting.folderName, from))
            members.append(meeting.folder);

    // The held list is not edited in place: a changed copy is handed over whole.
    QList<Meeting> meetings = m_meetings;
    for (Meeting &meeting : meetings)
        if (meeting.folderName && ProjectNames::looseEquals(*meeting.folderName, from))
            meeting.folderName = to;
    m_hooks.publishMeetings(std::move(meetings));

    // Recorded as a rename of our own, so that one cut short is completed at a later reload. A
    // journal that cannot be written does not stop it: sync has decided.
    const RenameWrite write{.journal = {from, to, std::nullopt},
        .mustRecord = false,
        .ownJournal = false,
        .manifest = false,
        .loose = true,
        .members = members,
        .leftovers = {}};
    startWork(
        true,
        [write](const FolderKeyRewrite::Progress &progress) {
            // Not passed on to the completion: with mustRecord false writeRename sets it to true
            // in any case, and renameWritten is given true directly.
            bool begun = false;
            return writeRename(write, progress, begun);
        },
        [this, from, to](bool saved) { renameWritten(from, to, true, saved, {}, {}, {}); });
    return {};
}
