// People, projects, the project order and the settings snapshot from other computers.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/FileStamp.h"
#include "Core/store/FoldersManifest.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PersonGroupsFile.h"
#include "Core/store/ProjectFiles.h"
#include "Core/store/ProjectNames.h"
#include "Core/sync/SyncBases.h"
#include "Core/sync/SyncMerge.h"
#include "Core/sync/SyncSettings.h"
#include "Core/sync/SyncShadow.h"
#include "Core/sync/records/SyncRecordName.h"

#include <algorithm>
#include <limits>

namespace {

const QString kSettingsSlot = QStringLiteral("settings");

// A name from the server in the shape of the record's kind; a malformed one is logged.
bool arrivedAs(const SyncRecord &record, SyncRecordName::Kind kind)
{
    return SyncRecordName::checked(record.name(), QStringLiteral("arrivo"))
        && SyncRecordName::kind(record.name()) == kind;
}

// Whether `a` is later than `b`; a missing time is the distant past.
bool later(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    return a && a->isValid() && (!b || !b->isValid() || *a > *b);
}

QString quoted(const QString &name)
{
    return QStringLiteral("«") + name + QStringLiteral("»");
}

} // namespace

struct SyncEngine::ProjectFilesMemo {
    // "_folders.json" as last parsed, with what the project lookups need of it.
    QByteArray manifestBytes;
    bool manifestParsed = false;
    FoldersManifest manifest;
    QHash<QString, QString> keyOfID; // project id to the first key of the ids that holds it
    QHash<QString, QList<qsizetype>> foldersOfKey; // key to the places of the order that have it
    bool everyFolderHasID = false;
    // The project files as a writer of the whole file may start from them (none: damaged).
    QByteArray dictionaryBytes;
    std::optional<ProjectFiles::Dictionary> dictionary;
    bool dictionaryRead = false;
    QByteArray synthesisBytes;
    std::optional<ProjectFiles::Syntheses> syntheses;
    bool synthesisRead = false;
    QHash<QString, QString> keys;

    QString key(const QString &name)
    {
        if (const auto it = keys.constFind(name); it != keys.cend())
            return it.value();
        if (keys.size() > 100'000)
            keys.clear();
        return keys.insert(name, ProjectNames::key(name)).value();
    }

    // A file whose stamp stayed, and which was not written in the tick of its last read, still
    // holds the bytes read then.
    struct Seen {
        FileStamp stamp;
        qint64 readAt = 0;
        bool read = false;

        bool unchanged(const QString &path)
        {
            const FileStamp now = FileStamp::of(path);
            const bool same = read && now == stamp && now.settled(readAt);
            stamp = now;
            readAt = FileStamp::fileSystemNow();
            return same;
        }
    };
    Seen manifestSeen;
    Seen dictionarySeen;
    Seen synthesisSeen;

    // Read afresh at every use; parsed again only when the bytes changed.
    // `root`: the storage root, taken once for a record.
    const FoldersManifest &readManifest(const QString &root)
    {
        if (manifestSeen.unchanged(root + QStringLiteral("/_folders.json")) && manifestParsed)
            return manifest;
        manifestSeen.read = true;
        const FileIO::DataRead file = FileIO::readData(root + QStringLiteral("/_folders.json"), FileIO::jsonLimit);
        const QByteArray bytes = file.ok() ? file.data : QByteArray();
        if (manifestParsed && bytes == manifestBytes)
            return manifest;
        manifestBytes = bytes;
        manifestParsed = true;
        manifest = file.ok() ? FoldersManifest::parse(bytes) : FoldersManifest();
        keyOfID.clear();
        for (auto it = manifest.ids.constBegin(); it != manifest.ids.constEnd(); ++it) {
            if (!keyOfID.contains(it.value()))
                keyOfID.insert(it.value(), it.key());
        }
        foldersOfKey.clear();
        everyFolderHasID = true;
        for (qsizetype i = 0; i < manifest.folders.size(); ++i) {
            const QString folderKey = key(manifest.folders.at(i));
            foldersOfKey[folderKey].append(i);
            everyFolderHasID = everyFolderHasID && manifest.ids.contains(folderKey);
        }
        return manifest;
    }

    std::optional<ProjectFiles::Dictionary> dictionaryForWriting(const QString &root)
    {
        if (dictionarySeen.unchanged(root + QStringLiteral("/_dictionary.json")) && dictionaryRead)
            return dictionary;
        dictionarySeen.read = true;
        const QByteArray bytes = FileIO::readData(ProjectFiles::dictionaryPath(), FileIO::jsonLimit).data;
        if (!dictionaryRead || bytes != dictionaryBytes) {
            dictionary = ProjectFiles::dictionaryForWriting();
            dictionaryBytes = bytes;
            dictionaryRead = true;
        }
        return dictionary;
    }

    std::optional<ProjectFiles::Syntheses> synthesesForWriting(const QString &root)
    {
        if (synthesisSeen.unchanged(root + QStringLiteral("/_synthesis.json")) && synthesisRead)
            return syntheses;
        synthesisSeen.read = true;
        const QByteArray bytes = FileIO::readData(ProjectFiles::synthesisPath(), FileIO::jsonLimit).data;
        if (!synthesisRead || bytes != synthesisBytes) {
            syntheses = ProjectFiles::synthesesForWriting();
            synthesisBytes = bytes;
            synthesisRead = true;
        }
        return syntheses;
    }
};

SyncEngine::Applied SyncEngine::applyPerson(const SyncRecord &record)
{
    if (!m_store || !arrivedAs(record, SyncRecordName::Kind::person))
        return Applied::refused;
    const std::optional<QString> canonical = record.string(QStringLiteral("canonical"));
    if (!canonical || canonical->isEmpty())
        return Applied::refused;
    const std::optional<QString> aliases = record.string(QStringLiteral("aliases"));
    const std::optional<QStringList> theirs = aliases ? SyncBases::parseTerms(*aliases) : std::nullopt;
    if (!theirs)
        return Applied::refused;

    const QString path = Storage::recordingsDirectory() + QStringLiteral("/_people.json");
    const FileIO::DataRead read = FileIO::readData(path, FileIO::jsonLimit);
    // A file there that does not read may hold people never seen here: it is not written over.
    if (PersonGroupsFile::isDamaged(read))
        return Applied::writeFailed;
    PersonGroupsFile::Groups groups = read.ok() ? PersonGroupsFile::parse(read.data) : PersonGroupsFile::Groups();

    const SyncMerge::Outcome<QStringList> merged
        = SyncMerge::terms(SyncBases::personBase(record.name()), groups.value(*canonical), *theirs);
    groups.insert(*canonical, merged.value);
    const QByteArray bytes = PersonGroupsFile::bytes(groups);
    if (!read.ok() || read.data != bytes) {
        // The base moves only with the file: a merge left unwritten must not be sent as the
        // agreed state, or the other side would read the missing variants as removed here.
        if (!FileIO::writeData(path, bytes))
            return Applied::writeFailed;
    }
    if (merged.needsUpload)
        m_resendPeople.insert(*canonical);
    return Applied::applied;
}

SyncEngine::Applied SyncEngine::applyProject(const SyncRecord &record)
{
    // 1. Identity.
    if (!m_store || !arrivedAs(record, SyncRecordName::Kind::project))
        return Applied::refused;
    const QString id = record.name().mid(SyncRecordName::projectPrefix.size());
    const std::optional<QString> theirName = record.string(QStringLiteral("name"));
    if (!theirName || theirName->isEmpty())
        return Applied::refused;
    if (!m_projectFiles)
        m_projectFiles = std::make_shared<ProjectFilesMemo>();
    ProjectFilesMemo &files = *m_projectFiles;
    const QString theirKey = files.key(*theirName);

    // 2. The manifest, changed below and written once; the base; their time.
    const QString root = Storage::recordingsDirectory();
    const FoldersManifest &asRead = files.readManifest(root);
    FoldersManifest manifest = asRead;
    const std::optional<ProjectBase> base = SyncBases::projectBase(id);
    const std::optional<QDateTime> theirTime = record.system().modified;

    // 3. The local project: its key in the ids, then its spelling in the order.
    const QString key = files.keyOfID.value(id);
    std::optional<QString> localName;
    if (!key.isEmpty()) {
        if (const auto places = files.foldersOfKey.constFind(key); places != files.foldersOfKey.cend())
            localName = manifest.folders.at(places->first());
    }

    // 4. A project deleted here after the other computer's last change stays deleted.
    if (!localName) {
        const auto tombstone = manifest.tombstones.constFind(theirKey);
        if (tombstone != manifest.tombstones.cend() && later(tombstone.value(), theirTime)) {
            log(QStringLiteral("progetto ") + quoted(*theirName)
                + QStringLiteral(": cancellato qui dopo la loro modifica — non lo resuscito"));
            return Applied::refused;
        }
    }

    // 5. Their name may belong to another project here.
    const auto owner = manifest.ids.constFind(theirKey);
    const bool takenByAnother = owner != manifest.ids.cend() && owner.value() != id;

    bool failed = false;
    QString name;
    if (!localName) {
        // 6. A new project: an entry of the same name when lowered is adopted as written.
        if (takenByAnother) {
            log(QStringLiteral("⚠️ progetto ") + id.left(8) + QStringLiteral("… si chiama ") + quoted(*theirName)
                + QStringLiteral(", ma qui quel nome è già di un altro progetto: non lo adotto (rinominane uno dei "
                                 "due)"));
            return Applied::refused;
        }
        if (const auto adopted = files.foldersOfKey.constFind(theirKey); adopted != files.foldersOfKey.cend()) {
            name = manifest.folders.at(adopted->first());
        } else {
            name = *theirName;
            manifest.folders.append(name);
        }
        manifest.ids.insert(files.key(name), id);
    } else {
        // 7. An existing project: the name merge; two projects are never merged into one.
        name = *localName;
        if (takenByAnother) {
            m_resendProjects.insert(id);
            log(QStringLiteral("⚠️ progetto ") + quoted(*localName)
                + QStringLiteral(": un altro computer lo ha rinominato ") + quoted(*theirName)
                + QStringLiteral(", ma qui quel nome è di un ALTRO progetto — non li fondo, tengo ")
                + quoted(*localName) + QStringLiteral(" e lo rispedisco"));
        } else {
            const bool mineIsNewer = later(MeetingStore::projectRenamedAt(id), theirTime);
            const SyncMerge::Outcome<QString> merged = SyncMerge::value(base ? std::optional(base->name) : std::nullopt,
                *localName,
                *theirName,
                mineIsNewer);
            if (merged.needsUpload) {
                m_resendProjects.insert(id);
                log(QStringLiteral("progetto ") + quoted(*localName) + QStringLiteral(": il server è fermo a ")
                    + quoted(*theirName) + QStringLiteral(" — tengo il mio nome e lo rispedisco"));
            }
            name = merged.value;
        }
        if (name != *localName) {
            if (!m_store->applyRemoteRename(*localName, name))
                failed = true;
            log(QStringLiteral("progetto rinominato altrove: ") + quoted(*localName) + QStringLiteral(" → ")
                + quoted(name));
        }
        for (const qsizetype place : files.foldersOfKey.value(key)) {
            if (manifest.folders.at(place) != name)
                manifest.folders[place] = name;
        }
        if (name != *localName) {
            const auto color = manifest.colors.constFind(*localName);
            if (color != manifest.colors.cend()) {
                const QString value = color.value();
                manifest.colors.remove(*localName);
                manifest.colors.insert(name, value);
            }
        }
        const QString newKey = files.key(name);
        if (newKey != key || manifest.ids.value(newKey) != id) {
            manifest.ids.remove(key);
            manifest.ids.insert(newKey, id);
        }
    }
    const QString nameKey = files.key(name);

    // 8. The colour. Without a base a colour set on one side only wins without asking the times.
    const std::optional<QString> theirColor = record.string(QStringLiteral("colorHex"));
    const auto mine = manifest.colors.constFind(name);
    const std::optional<QString> myColor
        = mine != manifest.colors.cend() ? std::optional(mine.value()) : std::optional<QString>();
    const std::optional<std::optional<QString>> baseColor(base ? base->color : std::nullopt);
    const SyncMerge::Outcome<std::optional<QString>> color
        = SyncMerge::value(baseColor, myColor, theirColor, later(MeetingStore::projectColoredAt(id), theirTime));
    // The maps are changed only where they differ: a batch of unchanged projects copies none.
    if (color.value) {
        if (manifest.colors.value(name) != *color.value)
            manifest.colors.insert(name, *color.value);
        if (manifest.colorTombstones.contains(nameKey))
            manifest.colorTombstones.remove(nameKey);
    } else {
        if (manifest.colors.contains(name))
            manifest.colors.remove(name);
        manifest.colorTombstones.insert(nameKey, m_clock.now());
    }
    m_store->publishSyncedColor(name, color.value);
    if (color.needsUpload)
        m_resendProjects.insert(id);

    // 9. Alive, its position for the order of the batch, and the manifest.
    if (manifest.tombstones.contains(nameKey))
        manifest.tombstones.remove(nameKey);
    if (const std::optional<qint64> index = record.integer(QStringLiteral("sortIndex")))
        m_arrivedOrder.insert(name,
            int(std::clamp<qint64>(*index, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    // A manifest left as it was, every project with its id, would be written as the same bytes.
    if ((manifest != asRead || !files.everyFolderHasID) && !MeetingStore::writeFoldersManifest(manifest))
        failed = true;

    // 10. The terms, as a set against the base; a record without them leaves them alone.
    const std::optional<QString> dictionaryText = record.string(QStringLiteral("dictionary"));
    if (const std::optional<QStringList> theirTerms
        = dictionaryText ? SyncBases::parseTerms(*dictionaryText) : std::nullopt) {
        // A file there that does not decode keeps every other project's terms: never written over.
        std::optional<ProjectFiles::Dictionary> dictionary = files.dictionaryForWriting(root);
        if (!dictionary) {
            failed = true;
        } else {
            const auto local = dictionary->constFind(name);
            const SyncMerge::Outcome<QStringList> terms
                = SyncMerge::terms(base ? std::optional(base->dictionary) : std::nullopt,
                    local != dictionary->cend() ? local.value() : QStringList(),
                    *theirTerms);
            if (terms.needsUpload)
                m_resendProjects.insert(id);
            if (local == dictionary->cend() || local.value() != terms.value) {
                dictionary->insert(name, terms.value);
                if (!ProjectFiles::writeDictionary(*dictionary))
                    failed = true;
            }
        }
    }

    // 11. The synthesis: the one that arrived replaces the local one.
    const std::optional<QString> synthesisText = record.string(QStringLiteral("synthesis"));
    if (const std::optional<SyncBases::Synthesis> synthesis
        = synthesisText ? SyncBases::parseSynthesis(*synthesisText) : std::nullopt) {
        std::optional<ProjectFiles::Syntheses> syntheses = files.synthesesForWriting(root);
        const ProjectFiles::ProjectSynthesis arrived{synthesis->sig, synthesis->text};
        if (!syntheses) {
            failed = true;
        } else if (const auto local = syntheses->constFind(name);
                   local == syntheses->cend() || local.value() != arrived) {
            syntheses->insert(name, arrived);
            if (!ProjectFiles::writeSyntheses(*syntheses))
                failed = true;
        }
    }

    // 12. A write that did not land keeps the base where it was, and nothing is sent back from a
    // merge that is not on disk: the record comes again.
    if (failed) {
        m_resendProjects.remove(id);
        return Applied::writeFailed;
    }
    return Applied::applied;
}

bool SyncEngine::applyProjectOrder()
{
    if (m_arrivedOrder.isEmpty() || !m_store)
        return false;
    FoldersManifest manifest = MeetingStore::readFoldersManifest();
    // Only positions for every local project make an order.
    for (const QString &name : std::as_const(manifest.folders)) {
        if (!m_arrivedOrder.contains(name)) {
            log(QStringLiteral("ordine non applicato: il gruppo porta %1 progetti su %2")
                    .arg(m_arrivedOrder.size())
                    .arg(manifest.folders.size()));
            return false;
        }
    }
    QStringList sorted = manifest.folders;
    std::stable_sort(sorted.begin(), sorted.end(), [this](const QString &a, const QString &b) {
        return m_arrivedOrder.value(a) < m_arrivedOrder.value(b);
    });
    if (sorted == manifest.folders)
        return true;
    manifest.folders = sorted;
    if (!MeetingStore::writeFoldersManifest(manifest)) {
        // Not an order agreed: the base stays, and the positions come again with their records.
        log(QStringLiteral("⚠️ ordine dei progetti non scritto: lo riprendo dal server al prossimo giro"));
        for (const QString &name : std::as_const(sorted)) {
            const QString id = manifest.ids.value(ProjectNames::key(name));
            if (!id.isEmpty())
                addRecordToRetry(SyncRecordName::projectPrefix + id);
        }
        return false;
    }
    m_store->publishSyncedFolders(sorted);
    log(QStringLiteral("ordine dei progetti aggiornato: ") + sorted.join(QStringLiteral(" · ")));
    return true;
}

SyncEngine::Applied SyncEngine::applySettings(const SyncRecord &record)
{
    if (!m_store || !arrivedAs(record, SyncRecordName::Kind::settings))
        return Applied::refused;
    const SyncSettings::Base base = SyncSettings::base(SyncShadow::base(SyncShadow::metaOwner, kSettingsSlot));
    // One flag for every field; with equal times, or none on this side, the record wins.
    const bool mineIsNewer
        = later(m_defaults.date(QStringLiteral("syncSettingsEditedAt")), record.date(QStringLiteral("editedAt")));

    bool resend = false;
    bool failed = false;
    const auto count = [&](const SyncSettings::Merged &merged) {
        resend |= merged.needsUpload;
        failed |= merged.writeFailed;
    };
    if (const auto profile = SyncSettings::decode<SyncSettings::Profile>(record.string(QStringLiteral("profile"))))
        count(SyncSettings::applyProfile(m_defaults, *profile, base.profile, mineIsNewer));
    if (const auto theme = SyncSettings::decode<SyncSettings::ThemePrefs>(record.string(QStringLiteral("theme"))))
        count(SyncSettings::applyTheme(m_defaults, *theme, base.theme, mineIsNewer));
    if (const auto prefs = SyncSettings::decode<SyncSettings::Prefs>(record.string(QStringLiteral("prefs"))))
        count(SyncSettings::applyPrefs(m_defaults, *prefs, base.prefs, mineIsNewer));

    // The values in memory are the merged ones either way: the windows show them, and the
    // settings watch must not take them for an edit made here.
    if (m_settingsReload)
        m_settingsReload();
    m_lastSettingsSnapshot = SyncSettings::snapshot(m_defaults);
    if (failed)
        return Applied::writeFailed;
    SyncShadow::record(SyncBases::settingsSnapshot(record), SyncShadow::metaOwner, kSettingsSlot);
    if (resend)
        m_resendSettings = true;
    log(QStringLiteral("impostazioni applicate (profilo, alias, tema)"));
    return Applied::applied;
}
