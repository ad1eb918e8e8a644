/*
 * Backs a panel that offers the store's other action owners as merge candidates for one person.
 * Nothing derived is cached: each read of the results walks owners, then query filter, then open
 * action counts, straight from the store. One shared signal therefore announces a new person, a
 * new query and store changes alike. A merge passes the chosen name and the current person to the
 * store, then either closes the panel or leaves it open with a failure text.
 */
#include "ui/actions/MergePersonModel.h"

#include "Core/base/TextKit.h"
#include "ui/actions/PersonAvatar.h"

#include <QSet>

MergePersonModel::MergePersonModel(QObject *parent)
    : MergePersonModel(nullptr, parent)
{
}

// A null store selects the shared one. The pointer is a QPointer, so it turns null if the store is
// destroyed first, which is why the readers and the merge test it.
MergePersonModel::MergePersonModel(MeetingStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store ? store : &MeetingStore::shared())
{
    connect(m_store, &MeetingStore::actionsChanged, this, &MergePersonModel::changed);
    connect(m_store, &MeetingStore::personGroupsChanged, this, &MergePersonModel::changed);
}

void MergePersonModel::setPerson(const QString &person)
{
    if (m_person == person)
        return;
    m_person = person;
    Q_EMIT changed();
}

void MergePersonModel::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    // Closing drops the failure text, so the panel does not reopen with the message of an earlier
    // attempt.
    if (!open)
        setFailure(QString());
    Q_EMIT openChanged();
}

void MergePersonModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT changed();
}

void MergePersonModel::setHovered(const QString &name)
{
    if (m_hovered == name)
        return;
    m_hovered = name;
    Q_EMIT hoveredChanged();
}

void MergePersonModel::leave(const QString &name)
{
    if (m_hovered == name)
        setHovered(QString());
}

QStringList MergePersonModel::others() const
{
    QStringList out;
    if (!m_store)
        return out;
    for (const QString &owner : m_store->actionOwners())
        if (owner != m_person)
            out.append(owner);
    return out;
}

QStringList MergePersonModel::results() const
{
    const QStringList candidates = others();
    // A query of only whitespace folds to nothing and lists every candidate.
    const QString folded = TextKit::fold(TextKit::trimWhitespaceAndNewlines(m_query));
    if (folded.isEmpty())
        return candidates;
    QStringList out;
    for (const QString &name : candidates)
        if (TextKit::fold(name).contains(folded))
            out.append(name);
    return out;
}

QVariantList MergePersonModel::resultRows() const
{
    QVariantList rows;
    for (const QString &name : results()) {
        const int count = openActions(name);
        rows.append(QVariantMap{{QStringLiteral("name"), name},
            {QStringLiteral("initials"), personInitials(name)},
            {QStringLiteral("color"), personAvatarColor(name)},
            {QStringLiteral("count"), count},
            {QStringLiteral("countText"),
                count > 0 ? tr("%n azioni aperte", "unmerge_actions_count", count) : QString()}});
    }
    return rows;
}

int MergePersonModel::openActions(const QString &name) const
{
    if (!m_store)
        return 0;
    // Variants and owners are both folded, then compared as whole names, unlike the substring
    // match of the search.
    QSet<QString> variants;
    for (const QString &variant : m_store->personVariants(name))
        variants.insert(TextKit::fold(variant));
    int count = 0;
    for (const ActionItem &item : m_store->actions()) {
        if (item.done)
            continue;
        for (const QString &owner : item.owners) {
            if (variants.contains(TextKit::fold(owner))) {
                ++count;
                // An action listing two spellings of the same person still counts once.
                break;
            }
        }
    }
    return count;
}

QString MergePersonModel::title() const
{
    return tr("Unisci in «%1»").arg(m_person);
}

void MergePersonModel::setFailure(const QString &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

bool MergePersonModel::merge(const QString &name)
{
    if (!m_store)
        return false;
    const StoreResult result = m_store->mergePerson(name, m_person);
    // Tested before the general case, so a failed save shows this text whatever body the error
    // carries.
    if (!result && result.error().kind == StoreError::Kind::notSaved) {
        setFailure(tr("Modifica non salvata: il file delle persone non si può scrivere."));
        return false;
    }
    // A name that is someone else's stays where it is, and the panel says why.
    if (!result && !result.error().body.isEmpty()) {
        setFailure(result.error().body);
        return false;
    }
    // A refusal with an empty body also gets here: the panel closes, yet the result is false.
    setOpen(false);
    Q_EMIT changed();
    return result.has_value();
}
