#pragma once

#include "Core/store/PersonGroupsFile.h"
#include "Core/store/StoreError.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The people of the library: each canonical name with the variants of it met in notes, kept in
// "_people.json" at the storage root, and the lookup from any folded variant to its person.
// Names are compared folded. Main thread only.
class PeopleDirectory
{
    Q_DECLARE_TR_FUNCTIONS(PeopleDirectory)

public:
    using Groups = PersonGroupsFile::Groups;
    using Notify = std::function<void()>;

    // willChange runs before the groups change (and when the people page must re-evaluate
    // anyway), changed after they did.
    PeopleDirectory(Notify willChange, Notify changed);

    const Groups &groups() const { return m_groups; }
    // Folded variant to canonical name; never holds a canonical name as a key.
    const QHash<QString, QString> &aliasMap() const { return m_aliasMap; }

    // Reads the file; a missing, unreadable or ill-shaped one gives no groups. Each folded
    // spelling is one person's: the person whose name it is, else the first that lists it.
    void load();

    // The canonical name of a known variant, else the name itself.
    QString canonicalName(const QString &name) const;
    // The name followed by the variants stored under exactly that key.
    QStringList variants(const QString &name) const;

    // Makes the name and its variants variants of the person the target stands for; names are
    // matched folded, so a person's name in another case brings that person's variants. Refused
    // when the target is that same person, and with a reason to show when the name is already
    // a variant of another person; a variant of the target already changes nothing. notSaved
    // (logged) when the file is damaged or could not be written, and then the groups stay as
    // they were.
    [[nodiscard]] StoreResult merge(const QString &name, const QString &into);
    // Detaches a variant from the first group that holds it; a variant no group holds still
    // rewrites the file. notSaved as for merge.
    [[nodiscard]] StoreResult unmerge(const QString &alias);

private:
    // The key of the group whose person the name folds to, if any.
    [[nodiscard]] std::optional<QString> personKey(const QString &name) const;
    // The person a name stands for: the one it is a variant of, else the key it folds to, else
    // the name itself.
    [[nodiscard]] QString personOf(const QString &name) const;
    // Writes "_people.json", never over a damaged one.
    [[nodiscard]] static StoreResult savePeopleAliases(const Groups &groups);
    // Saves and shows the groups, or keeps the old ones when they could not be saved.
    [[nodiscard]] StoreResult store(Groups groups);

    Notify m_willChange;
    Notify m_changed;
    Groups m_groups;
    QHash<QString, QString> m_aliasMap;
};
