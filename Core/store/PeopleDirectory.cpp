#include "Core/store/PeopleDirectory.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"

#include <algorithm>
#include <utility>

namespace {

QString peopleFile()
{
    return Storage::recordingsDirectory() + QStringLiteral("/_people.json");
}

QHash<QString, QString> aliasMapOf(const PeopleDirectory::Groups &groups)
{
    QHash<QString, QString> map;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        for (const QString &variant : it.value())
            map.insert(TextKit::fold(variant), it.key());
    return map;
}

// The groups with each folded spelling under one person. A file synced or edited elsewhere can
// say otherwise; kept so, a merge or detach would leave the spelling ambiguous for good. A group
// whose variants are only its own name in other cases is no person (one without variants is not
// kept); of the others, a key's spelling is that person's (two keys that fold alike are one
// person, the first), and a variant listed under two people stays with the first. A person left
// without variants goes.
PeopleDirectory::Groups oneOwnerEach(const PeopleDirectory::Groups &groups)
{
    QHash<QString, QString> person; // folded key → the first key that folds so
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QString key = TextKit::fold(it.key());
        const bool someoneElse = std::any_of(it.value().cbegin(), it.value().cend(), [&key](const QString &variant) {
            return TextKit::fold(variant) != key;
        });
        if (someoneElse && !person.contains(key))
            person.insert(key, it.key());
    }
    QHash<QString, QString> owner = person; // folded spelling → its person
    PeopleDirectory::Groups out;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const auto key = person.constFind(TextKit::fold(it.key()));
        if (key == person.cend())
            continue;
        for (const QString &variant : it.value()) {
            const QString folded = TextKit::fold(variant);
            if (owner.contains(folded))
                continue;
            owner.insert(folded, key.value());
            out[key.value()].append(variant);
        }
    }
    return out;
}

} // namespace

PeopleDirectory::PeopleDirectory(Notify willChange, Notify changed)
    : m_willChange(willChange ? std::move(willChange) : Notify([] {}))
    , m_changed(changed ? std::move(changed) : Notify([] {}))
{
}

void PeopleDirectory::load()
{
    const FileIO::DataRead read = FileIO::readData(peopleFile(), FileIO::jsonLimit);
    Groups groups = read.ok() ? oneOwnerEach(PersonGroupsFile::parse(read.data)) : Groups();

    // The lookup is ready before observers hear of the new groups.
    m_aliasMap = aliasMapOf(groups);
    if (groups == m_groups)
        return;
    m_willChange();
    m_groups = std::move(groups);
    m_changed();
}

QString PeopleDirectory::canonicalName(const QString &name) const
{
    return m_aliasMap.value(TextKit::fold(name), name);
}

QStringList PeopleDirectory::variants(const QString &name) const
{
    return QStringList{name} + m_groups.value(name);
}

std::optional<QString> PeopleDirectory::personKey(const QString &name) const
{
    const QString folded = TextKit::fold(name);
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it)
        if (TextKit::fold(it.key()) == folded)
            return it.key();
    return std::nullopt;
}

QString PeopleDirectory::personOf(const QString &name) const
{
    if (const auto it = m_aliasMap.constFind(TextKit::fold(name)); it != m_aliasMap.cend())
        return it.value();
    return personKey(name).value_or(name);
}

StoreResult PeopleDirectory::merge(const QString &name, const QString &into)
{
    // The folded name decides whose a name is: a person's key in another case joins as that
    // person, with the variants it has.
    const QString target = personOf(into);
    if (TextKit::foldedEquals(name, target))
        return std::unexpected(StoreError::refused());

    const std::optional<QString> ownKey = personKey(name);
    if (!ownKey) {
        if (const auto owner = m_aliasMap.constFind(TextKit::fold(name)); owner != m_aliasMap.cend()) {
            // Already a variant of this person: nothing to do. Of another: moving it silently would
            // leave two people claiming one spelling.
            if (TextKit::foldedEquals(owner.value(), target))
                return {};
            return std::unexpected(StoreError{.kind = StoreError::Kind::refused,
                .title = {},
                .body = tr("«%1» è già un altro modo di scrivere «%2»: staccalo prima dalla scheda di «%2».")
                            .arg(name, owner.value())});
        }
    }

    Groups groups = m_groups;
    QStringList moving{name};
    if (ownKey) {
        if (*ownKey != name)
            moving.append(*ownKey);
        moving += groups.take(*ownKey);
    }

    QStringList variants = groups.value(target);
    for (const QString &candidate : std::as_const(moving)) {
        const QString folded = TextKit::fold(candidate);
        const bool known = TextKit::fold(target) == folded
            || std::any_of(variants.cbegin(), variants.cend(), [&](const QString &variant) {
                   return TextKit::fold(variant) == folded;
               });
        if (!known)
            variants.append(candidate);
    }
    groups.insert(target, variants);
    return store(std::move(groups));
}

StoreResult PeopleDirectory::unmerge(const QString &alias)
{
    const QString folded = TextKit::fold(alias);
    Groups groups = m_groups;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const auto matches = [&](const QString &variant) { return TextKit::fold(variant) == folded; };
        if (std::none_of(it.value().cbegin(), it.value().cend(), matches))
            continue;
        it.value().removeIf(matches);
        if (it.value().isEmpty())
            groups.erase(it);
        break;
    }
    return store(std::move(groups));
}

StoreResult PeopleDirectory::savePeopleAliases(const Groups &groups)
{
    const QString file = peopleFile();
    if (PersonGroupsFile::isDamaged(FileIO::readData(file, FileIO::jsonLimit))) {
        Log::line(Log::Area::norvane, QStringLiteral("_people.json illeggibile: scrittura rifiutata"));
        return std::unexpected(StoreError::notSaved());
    }
    const std::expected<void, QString> written = FileIO::writeData(file, PersonGroupsFile::bytes(groups));
    if (!written) {
        Log::line(Log::Area::norvane, QStringLiteral("_people.json non scritto: %1").arg(written.error()));
        return std::unexpected(StoreError::notSaved());
    }
    return {};
}

StoreResult PeopleDirectory::store(Groups groups)
{
    // Observers are told even when nothing changed: the people page re-evaluates anyway.
    m_willChange();
    // Groups that could not be stored are not shown either: they would be gone at the next reload.
    if (StoreResult saved = savePeopleAliases(groups); !saved)
        return saved;
    const bool changed = groups != m_groups;
    m_groups = std::move(groups);
    m_aliasMap = aliasMapOf(m_groups);
    if (changed)
        m_changed();
    return {};
}
