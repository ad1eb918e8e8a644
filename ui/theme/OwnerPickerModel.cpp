/*
 * Filters a list of names by what is typed and serves the result as rows to a view. The names and
 * the query decide which rows exist, so their setters go through rebuildRows; the current owner
 * and the matcher change just what a row reports, so theirs go through refreshRows. Matching works
 * on folded names, while the spelling from the list is what gets shown and picked. The static
 * choices gathers a list of names from the store and a meeting's notes and touches no model state.
 */
#include "ui/theme/OwnerPickerModel.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/services/UserProfile.h"
#include "Core/store/ActionLine.h"
#include "Core/store/MeetingStore.h"

#include <QSet>

OwnerPickerModel::OwnerPickerModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_matchesMe([](const QString &name) { return UserProfile::shared().matchesMe(name); })
{
}

void OwnerPickerModel::setNames(const QStringList &names)
{
    if (names == m_names)
        return;
    m_names = names;
    rebuildRows();
    Q_EMIT namesChanged();
    Q_EMIT queryChanged(); // whether the typed name is one of them
}

void OwnerPickerModel::setCurrent(const QString &current)
{
    if (current == m_current)
        return;
    m_current = current;
    refreshRows();
    Q_EMIT currentChanged();
}

// With no current owner no row is marked, whatever m_current holds; both properties share one
// signal.
void OwnerPickerModel::setHasCurrent(bool hasCurrent)
{
    if (hasCurrent == m_hasCurrent)
        return;
    m_hasCurrent = hasCurrent;
    refreshRows();
    Q_EMIT currentChanged();
}

void OwnerPickerModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    rebuildRows();
    // The signal follows even when the rows stay the same, because typedName and what depends on
    // it are worked out from the raw query.
    Q_EMIT queryChanged();
}

// Breaks turn into spaces before the trim, so "*Anna\n" ends as "Anna" and a break between two
// words still separates them.
QString OwnerPickerModel::typedName() const
{
    QString name = m_query;
    name.remove(u'*');
    for (const QChar breakChar :
        {QChar(u'\n'), QChar(u'\r'), QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator)})
        name.replace(breakChar, u' ');
    return TextKit::trimSpacesAndTabs(name);
}

std::optional<QString> OwnerPickerModel::offeredAs(const QString &typed) const
{
    for (const QString &name : m_names) {
        if (isSameOwner(name, typed))
            return name;
    }
    return std::nullopt;
}

bool OwnerPickerModel::offersTyped() const
{
    const QString typed = typedName();
    return !typed.isEmpty() && !offeredAs(typed);
}

QString OwnerPickerModel::pickedForTyped() const
{
    const QString typed = typedName();
    if (typed.isEmpty())
        return {};
    return offeredAs(typed).value_or(typed);
}

void OwnerPickerModel::rebuildRows()
{
    QStringList rows;
    const QString typed = TextKit::fold(typedName());
    if (typed.isEmpty()) {
        rows = m_names.mid(0, shownUntyped);
    } else {
        // Names that begin with what is typed first, then those that hold it elsewhere.
        QStringList elsewhere;
        for (const QString &name : m_names) {
            const QString folded = TextKit::fold(name);
            if (folded.startsWith(typed))
                rows.append(name);
            else if (folded.contains(typed))
                elsewhere.append(name);
        }
        // The cap comes after joining, so matches at the start push out the others: "an" puts Anna
        // ahead of Joanna even if Joanna comes first in the names.
        rows = (rows + elsewhere).mid(0, shownTyped);
    }
    // Without this a keystroke that changes no row would still reset the view.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
    Q_EMIT rowsChanged();
}

void OwnerPickerModel::setMatcher(Matcher matchesMe)
{
    m_matchesMe = std::move(matchesMe);
    refreshRows();
}

void OwnerPickerModel::refreshRows()
{
    // An empty model has no last row to name in the range.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int OwnerPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OwnerPickerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &name = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return name;
    case LetterRole:
        return avatarLetter(name);
    case IsMeRole:
        // Calling an empty std::function throws, so a matcher set to nothing marks nobody.
        return m_matchesMe && m_matchesMe(name);
    case IsCurrentRole:
        return m_hasCurrent && isSameOwner(name, m_current);
    default:
        return {};
    }
}

QHash<int, QByteArray> OwnerPickerModel::roleNames() const
{
    return {{NameRole, "name"}, {LetterRole, "letter"}, {IsMeRole, "isMe"}, {IsCurrentRole, "isCurrent"}};
}

QString OwnerPickerModel::avatarLetter(const QString &name)
{
    return TextKit::graphemePrefix(TextKit::trimSpacesAndTabs(name), 1).toUpper();
}

bool OwnerPickerModel::isSameOwner(const QString &name, const QString &current)
{
    return TextKit::foldedEquals(name, current);
}

QStringList OwnerPickerModel::choices(
    const MeetingStore &store, const std::optional<QString> &project, const QString &meetingFolder)
{
    QStringList out;
    QSet<QString> seen;
    // The first spelling of a name wins, since later ones that fold to the same key are dropped;
    // the order of the sources below is therefore their priority.
    const auto add = [&](const QString &name) {
        const QString trimmed = TextKit::trimSpacesAndTabs(name);
        if (trimmed.isEmpty() || ActionLine::isGenericOwnerLabel(trimmed))
            return;
        const QString key = TextKit::fold(trimmed);
        if (seen.contains(key))
            return;
        seen.insert(key);
        out.append(trimmed);
    };
    for (const QString &name : store.knownNames(project))
        add(name);
    // The owners this very note names, under the names the people page gives them.
    if (!meetingFolder.isEmpty()) {
        // An empty folder would turn these into paths at the root of the file system, hence the
        // test above. A file that yields no text is skipped.
        for (const QString &file : {QStringLiteral("/notes.md"), QStringLiteral("/mynotes.md")}) {
            const std::optional<QString> text = FileIO::textOrNone(meetingFolder + file);
            if (!text)
                continue;
            for (const QString &line : text->split(u'\n')) {
                if (const std::optional<ActionLine::Todo> todo = ActionLine::parseTodo(line)) {
                    for (const QString &owner : ActionLine::owners(todo->text))
                        add(store.canonicalPersonName(owner));
                }
            }
        }
    }
    for (const QString &person : store.actionOwners())
        add(person);
    return out;
}
