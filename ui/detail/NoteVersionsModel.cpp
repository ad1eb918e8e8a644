/*
 * Lists the stored versions of one note file as rows. A changed meeting ID or file reloads the
 * list at once; from a fresh model, the first of the two set gives no rows and the second fills
 * them. Only textAt reads a version's text, on request.
 */
#include "ui/detail/NoteVersionsModel.h"

#include "Core/base/FileIO.h"
#include "Core/store/MeetingStore.h"

NoteVersionsModel::NoteVersionsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void NoteVersionsModel::setMeetingID(const QString &id)
{
    if (id == m_meetingID)
        return;
    m_meetingID = id;
    Q_EMIT sourceChanged();
    reload();
}

void NoteVersionsModel::setFile(const QString &file)
{
    if (file == m_file)
        return;
    m_file = file;
    Q_EMIT sourceChanged();
    reload();
}

void NoteVersionsModel::reload()
{
    beginResetModel();
    m_versions = m_meetingID.isEmpty() || m_file.isEmpty() ? QList<NoteHistory::Version>()
                                                           : NoteHistory::versions(m_meetingID, m_file);
    endResetModel();
    // Sent after every reload, even when the number of versions stays the same.
    Q_EMIT countChanged();
}

int NoteVersionsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_versions.size());
}

QVariant NoteVersionsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NoteHistory::Version &version = m_versions[index.row()];
    switch (role) {
    case labelRole:
        return MeetingStore::dateFormatter(version.date.toLocalTime());
    case reasonRole:
        return NoteHistory::label(version.reason);
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteVersionsModel::roleNames() const
{
    return {{labelRole, "label"}, {reasonRole, "reason"}};
}

QString NoteVersionsModel::textAt(int row) const
{
    // A row such as -1, or one past the end after a reload, gives a null string.
    if (row < 0 || row >= m_versions.size())
        return {};
    return FileIO::readText(m_versions[row].url).text;
}
