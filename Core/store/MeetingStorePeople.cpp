// People, their name variants ("_people.json") and the decisions list.
#include "Core/store/MeetingStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/Storage.h"
#include "Core/store/PersonGroupsFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

QString peopleFile()
{
    return Storage::recordingsDirectory() + QStringLiteral("/_people.json");
}

// Inverts the groups for lookup: {"Anna": ["Annie", "Ann"]} gives fold("Annie") and fold("Ann")
// both pointing to "Anna". Group names are not keys themselves. A variant listed in two groups
// ends up with the group visited last.
QHash<QString, QString> aliasMapOf(const MeetingStore::PersonGroups &groups)
{
    QHash<QString, QString> map;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        for (const QString &variant : it.value())
            map.insert(TextKit::fold(variant), it.key());
    return map;
}

} // namespace

// ---- Name variants

void MeetingStore::loadPeopleAliases()
{
    // A file that can't be read leaves the store with no groups in memory; the file itself is not
    // touched here.
    const FileIO::DataRead read = FileIO::readData(peopleFile(), FileIO::jsonLimit);
    PersonGroups groups = read.ok() ? PersonGroupsFile::parse(read.data) : PersonGroups();

    // The lookup is ready before observers hear of the new groups.
    m_personAliasMap = aliasMapOf(groups);
    if (groups == m_personGroups)
        return;
    // Observers get one signal before the member changes and one after it, and neither when the
    // groups are the same.
    Q_EMIT objectWillChange();
    m_personGroups = std::move(groups);
    Q_EMIT personGroupsChanged();
}

// Reads the file again just before writing, so that a damaged one is refused instead of being
// replaced by the groups in memory.
bool MeetingStore::savePeopleAliases(const PersonGroups &groups)
{
    const QString file = peopleFile();
    if (PersonGroupsFile::isDamaged(FileIO::readData(file, FileIO::jsonLimit))) {
        Log::line(Log::Area::norvane, QStringLiteral("_people.json illeggibile: scrittura rifiutata"));
        return false;
    }
    const std::expected<void, QString> written = FileIO::writeData(file, PersonGroupsFile::bytes(groups));
    if (!written) {
        Log::line(Log::Area::norvane, QStringLiteral("_people.json non scritto: %1").arg(written.error()));
        return false;
    }
    return true;
}

bool MeetingStore::storePersonGroups(PersonGroups groups)
{
    // Observers are told even when nothing changed: the people page re-evaluates anyway.
    Q_EMIT objectWillChange();
    // Groups that could not be stored are not shown either: they would be gone at the next reload.
    if (!savePeopleAliases(groups))
        return false;
    // Compared before the move below, which empties the argument.
    const bool changed = groups != m_personGroups;
    m_personGroups = std::move(groups);
    m_personAliasMap = aliasMapOf(m_personGroups);
    if (changed)
        Q_EMIT personGroupsChanged();
    return true;
}

// Matching is by folded text, but the result is the group's own spelling. A name that is no
// variant comes back exactly as given.
QString MeetingStore::canonicalPersonName(const QString &name) const
{
    return m_personAliasMap.value(TextKit::fold(name), name);
}

// Makes a name, with all its variants, a variant of another person. With {"Anna": ["Annie"]},
// merging "Anna" into "Bea" gives {"Bea": ["Anna", "Annie"]}. The result is false when both are
// the same person or when the groups could not be stored.
bool MeetingStore::mergePerson(const QString &name, const QString &into)
{
    // Resolving the target first keeps groups one level deep: merging "Anna" into her own variant
    // "Annie" resolves to "Anna" and stops at the next check.
    const QString target = canonicalPersonName(into);
    if (TextKit::foldedEquals(name, target))
        return false;

    // All edits are made on a copy, so a refused write leaves the groups in memory as they were.
    PersonGroups groups = m_personGroups;
    QStringList moving{name};
    moving += groups.take(name);

    QStringList variants = groups.value(target);
    for (const QString &candidate : std::as_const(moving)) {
        const QString folded = TextKit::fold(candidate);
        // The list grows during the loop, so this also catches duplicates among the names being
        // moved, not just those already in the target.
        const bool known = std::any_of(variants.cbegin(), variants.cend(), [&](const QString &variant) {
            return TextKit::fold(variant) == folded;
        });
        if (!known)
            variants.append(candidate);
    }
    groups.insert(target, variants);
    return storePersonGroups(std::move(groups));
}

// Takes the name out of the first group that holds it, in any spelling that folds the same. A
// group left without variants is dropped.
void MeetingStore::unmergePerson(const QString &alias)
{
    const QString folded = TextKit::fold(alias);
    PersonGroups groups = m_personGroups;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const auto matches = [&](const QString &variant) { return TextKit::fold(variant) == folded; };
        if (std::none_of(it.value().cbegin(), it.value().cend(), matches))
            continue;
        it.value().removeIf(matches);
        if (it.value().isEmpty())
            groups.erase(it);
        // The loop must end here, because the erase above may have invalidated the iterator.
        break;
    }
    (void)storePersonGroups(std::move(groups));
}

// The name itself comes first and is the sole element when it heads no group. The lookup is by
// exact key, so callers pass the canonical spelling.
QStringList MeetingStore::personVariants(const QString &name) const
{
    return QStringList{name} + m_personGroups.value(name);
}

// ---- Decisions

void MeetingStore::reloadDecisions()
{
    const RowChanges changes = m_decisionBook.rebuild(m_meetings);
    // One change per rebuild, also when nothing changed.
    Q_EMIT objectWillChange();
    Q_EMIT decisionsChanged();
    // Row changes go out only when there are some, unlike the two signals above.
    if (!changes.isEmpty())
        Q_EMIT decisionRowsChanged(changes);
}
