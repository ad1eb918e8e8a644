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

} // namespace

PeopleDirectory::PeopleDirectory(Notify willChange, Notify changed)
    : m_willChange(willChange ? std::move(willChange) : Notify([] {}))
    , m_changed(changed ? std::move(changed) : Notify([] {}))
{
}

void PeopleDirectory::load()
{
    const FileIO::DataRead read = FileIO::readData(peopleFile(), FileIO::jsonLimit);
    Groups groups = read.ok() ? PersonGroupsFile::parse(read.data) : Groups();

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

StoreResult PeopleDirectory::merge(const QString &name, const QString &into)
{
    const QString target = canonicalName(into);
    if (TextKit::foldedEquals(name, target))
        return std::unexpected(StoreError::refused());

    Groups groups = m_groups;
    QStringList moving{name};
    moving += groups.take(name);

    QStringList variants = groups.value(target);
    for (const QString &candidate : std::as_const(moving)) {
        const QString folded = TextKit::fold(candidate);
        const bool known = std::any_of(variants.cbegin(), variants.cend(), [&](const QString &variant) {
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
