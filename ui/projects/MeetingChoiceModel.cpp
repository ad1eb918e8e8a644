/*
 * Keeps its own copy of the store's meetings for a picker: each meetingsChanged replaces the copy
 * and resets the model, while labels are made one by one as data() asks for them.
 */
#include "ui/projects/MeetingChoiceModel.h"

#include "Core/base/DateText.h"
#include "Core/store/MeetingStore.h"

MeetingChoiceModel::MeetingChoiceModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void MeetingChoiceModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    // Without this, the former store's changes would go on resetting the rows.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &MeetingStore::meetingsChanged, this, &MeetingChoiceModel::reload);
    reload();
    Q_EMIT storeChanged();
}

QString MeetingChoiceModel::label(const Meeting &meeting)
{
    return meeting.title + QStringLiteral(" — ") + DateText::format(meeting.date, QStringLiteral("d MMM yyyy"));
}

void MeetingChoiceModel::reload()
{
    beginResetModel();
    m_meetings = m_store ? m_store->meetings() : QList<Meeting>();
    // One null string per meeting, so a row indexes both lists; starting afresh drops labels of
    // old titles or dates.
    m_labels = QList<QString>(m_meetings.size());
    endResetModel();
    Q_EMIT countChanged();
}

int MeetingChoiceModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, which has no children.
    return parent.isValid() ? 0 : count();
}

QVariant MeetingChoiceModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Meeting &meeting = m_meetings.at(index.row());
    switch (role) {
    case MeetingIDRole:
        return meeting.id;
    case LabelRole: {
        QString &cached = m_labels[index.row()];
        // A made label holds at least the dash, so null can only mean not yet formatted.
        if (cached.isNull())
            cached = label(meeting);
        return cached;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> MeetingChoiceModel::roleNames() const
{
    return {{MeetingIDRole, "meetingID"}, {LabelRole, "label"}};
}
