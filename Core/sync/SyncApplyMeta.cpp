// People, projects, the project order and the settings snapshot from other computers.
#include "Core/sync/SyncEngine.h"

#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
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
    const QString theirKey = ProjectNames::key(*theirName);

    // 2. The manifest, changed below and written once; the base; their time.
    FoldersManifest manifest = MeetingStore::readFoldersManifest();
    const std::optional<ProjectBase> base = SyncBases::projectBase(id);
    const std::optional<QDateTime> theirTime = record.system().modified;

    // 3. The local project: its key in the ids, then its spelling in the order.
    QString key;
    for (auto it = manifest.ids.constBegin(); it != manifest.ids.constEnd(); ++it) {
        if (it.value() == id) {
            key = it.key();
            break;
        }
    }
    std::optional<QString> localName;
    if (!key.isEmpty()) {
        const auto found = std::find_if(manifest.folders.cbegin(), manifest.folders.cend(), [&](const QString &n) {
            return ProjectNames::key(n) == key;
        });
        if (found != manifest.folders.cend())
            localName = *found;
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
        const auto adopted = std::find_if(manifest.folders.cbegin(), manifest.folders.cend(), [&](const QString &n) {
            return ProjectNames::key(n) == theirKey;
        });
        if (adopted != manifest.folders.cend()) {
            name = *adopted;
        } else {
            name = *theirName;
            manifest.folders.append(name);
        }
        manifest.ids.insert(ProjectNames::key(name), id);
    } else {
        // 7. An existing project: the name merge; two projects are never merged into one.
        name = *localName;
        if (takenByAnother) {
            m_resendProjects.insert(id);
            log(QStringLiteral("⚠️ progetto ") + quoted(*localName)
                + QStringLiteral(": l'altro Mac lo ha rinominato ") + quoted(*theirName)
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
        for (QString &entry : manifest.folders) {
            if (ProjectNames::key(entry) == key)
                entry = name;
        }
        if (name != *localName) {
            const auto color = manifest.colors.constFind(*localName);
            if (color != manifest.colors.cend()) {
                const QString value = color.value();
                manifest.colors.remove(*localName);
                manifest.colors.insert(name, value);
            }
        }
        manifest.ids.remove(key);
        manifest.ids.insert(ProjectNames::key(name), id);
    }

    // 8. The colour. Without a base a colour set on one side only wins without asking the times.
    const std::optional<QString> theirColor = record.string(QStringLiteral("colorHex"));
    const auto mine = manifest.colors.constFind(name);
    const std::optional<QString> myColor
        = mine != manifest.colors.cend() ? std::optional(mine.value()) : std::optional<QString>();
    const std::optional<std::optional<QString>> baseColor(base ? base->color : std::nullopt);
    const SyncMerge::Outcome<std::optional<QString>> color
        = SyncMerge::value(baseColor, myColor, theirColor, later(MeetingStore::projectColoredAt(id), theirTime));
    if (color.value) {
        manifest.colors.insert(name, *color.value);
        manifest.colorTombstones.remove(ProjectNames::key(name));
    } else {
        manifest.colors.remove(name);
        manifest.colorTombstones.insert(ProjectNames::key(name), m_clock.now());
    }
    m_store->publishSyncedColor(name, color.value);
    if (color.needsUpload)
        m_resendProjects.insert(id);

    // 9. Alive, its position for the order of the batch, and the manifest.
    manifest.tombstones.remove(ProjectNames::key(name));
    if (const std::optional<qint64> index = record.integer(QStringLiteral("sortIndex")))
        m_arrivedOrder.insert(name,
            int(std::clamp<qint64>(*index, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    if (!MeetingStore::writeFoldersManifest(manifest))
        failed = true;

    // 10. The terms, as a set against the base; a record without them leaves them alone.
    const std::optional<QString> dictionaryText = record.string(QStringLiteral("dictionary"));
    if (const std::optional<QStringList> theirTerms
        = dictionaryText ? SyncBases::parseTerms(*dictionaryText) : std::nullopt) {
        // A file there that does not decode keeps every other project's terms: never written over.
        std::optional<ProjectFiles::Dictionary> dictionary = ProjectFiles::dictionaryForWriting();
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
        std::optional<ProjectFiles::Syntheses> syntheses = ProjectFiles::synthesesForWriting();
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
