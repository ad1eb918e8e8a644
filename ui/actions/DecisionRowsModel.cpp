/*
 * Turns the stored lines of months and meeting cards into the values a delegate reads by role
 * name. New lists come in through extend, which either appends the tail or hands the list to
 * apply; data then works out each value from the line on every read, and rows reads the same
 * values back through data. Colours come from the m_colorOf callback and are not part of a line,
 * so comparing lines cannot reveal a changed colour: refreshColors has to announce it.
 */
#include "ui/actions/DecisionRowsModel.h"

#include "Core/base/DateText.h"
#include "Core/store/DigestText.h"
#include "ui/theme/ShortDate.h"

#include <algorithm>

QString DecisionRowsModel::monthLabel(const QDateTime &date)
{
    return DigestText::capitalizedWords(DateText::format(date, QStringLiteral("LLLL yyyy")));
}

QVariant DecisionRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DecisionLine &line = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return line.isMonth ? QStringLiteral("month") : QStringLiteral("card");
    case MonthRole:
        return line.isMonth ? monthLabel(line.date) : QString();
    case MeetingIDRole:
        // A header's key is its month key, not a meeting's id, so it is withheld here.
        return line.isMonth ? QString() : line.key;
    case TitleRole:
        return line.title;
    case DateTextRole:
        return line.isMonth ? QString() : ShortDate::format(line.date);
    case FolderNameRole:
        return line.folderName;
    case HasFolderColorRole:
        // Calling an empty std::function throws, so m_colorOf is tested before each call.
        return !line.folderName.isEmpty() && m_colorOf && m_colorOf(line.folderName).has_value();
    case FolderColorRole:
        if (!line.folderName.isEmpty() && m_colorOf)
            return m_colorOf(line.folderName).value_or(QColor());
        return QColor();
    case DecisionsRole:
        return line.decisions;
    default:
        return {};
    }
}

QHash<int, QByteArray> DecisionRowsModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {MonthRole, "month"},
        {MeetingIDRole, "meetingID"},
        {TitleRole, "title"},
        {DateTextRole, "dateText"},
        {FolderNameRole, "folderName"},
        {HasFolderColorRole, "hasFolderColor"},
        {FolderColorRole, "folderColor"},
        {DecisionsRole, "decisions"},
    };
}

QList<DecisionRowsModel::Row> DecisionRowsModel::rows() const
{
    QList<Row> out;
    out.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QModelIndex at = index(int(i));
        Row row;
        row.isMonth = m_rows.at(i).isMonth;
        row.month = data(at, MonthRole).toString();
        row.meetingID = data(at, MeetingIDRole).toString();
        row.title = data(at, TitleRole).toString();
        row.dateText = data(at, DateTextRole).toString();
        row.folderName = data(at, FolderNameRole).toString();
        row.hasFolderColor = data(at, HasFolderColorRole).toBool();
        row.folderColor = data(at, FolderColorRole).value<QColor>();
        row.decisions = m_rows.at(i).decisions;
        out.append(std::move(row));
    }
    return out;
}

void DecisionRowsModel::refreshColors()
{
    // With no rows the last index would be -1, hence the guard.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size() - 1)), {HasFolderColorRole, FolderColorRole});
}

void DecisionRowsModel::extend(QList<DecisionLine> whole)
{
    const qsizetype shown = m_rows.size();
    // The size test must come first: std::equal reads as many lines from whole as are shown.
    if (whole.size() <= shown || !std::equal(m_rows.cbegin(), m_rows.cend(), whole.cbegin())) {
        apply(std::move(whole));
        return;
    }
    // The last row is inclusive: going from 3 lines to 5 inserts rows 3 to 4.
    beginInsertRows({}, int(shown), int(whole.size() - 1));
    m_rows = std::move(whole);
    endInsertRows();
}
