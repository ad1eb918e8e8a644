/*
 * Mirrors the engine's list of damaged records as a flat list model. The engine's signal leads to
 * refresh(), which compares the new names with the rows held and changes only the rows that
 * differ, so views keep their place. Names and titles are parallel lists: a row index must mean
 * the same record in both.
 */
#include "ui/settings/SyncDamagedModel.h"

#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "Core/sync/records/SyncRecordName.h"

SyncDamagedModel::SyncDamagedModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// The old connection goes first, or the previous engine would still trigger refreshes. A null
// engine is accepted and empties the list.
void SyncDamagedModel::setEngine(SyncEngine *engine)
{
    disconnect(m_connection);
    m_engine = engine;
    if (engine)
        m_connection = connect(engine, &SyncEngine::damagedChanged, this, &SyncDamagedModel::refresh);
    refresh();
}

int SyncDamagedModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gives 0, as Qt expects of a flat list.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant SyncDamagedModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case RecordNameRole:
        return m_names.at(index.row());
    case TitleRole:
    case Qt::DisplayRole:
        return m_titles.at(index.row());
    default:
        break;
    }
    return {};
}

QHash<int, QByteArray> SyncDamagedModel::roleNames() const
{
    return {{RecordNameRole, "recordName"}, {TitleRole, "title"}};
}

QString SyncDamagedModel::titleOf(const QString &recordName)
{
    // Only meetings are looked up by name; the other kinds get a fixed label.
    switch (SyncRecordName::kind(recordName)) {
    case SyncRecordName::Kind::settings:
        return tr("Impostazioni condivise");
    case SyncRecordName::Kind::project:
        return tr("Un progetto");
    case SyncRecordName::Kind::person:
        return tr("Una persona");
    case SyncRecordName::Kind::attachment:
        return tr("Un allegato");
    case SyncRecordName::Kind::audio:
        return tr("L'audio di una riunione");
    case SyncRecordName::Kind::meeting:
        break;
    }
    const MeetingStore &store = MeetingStore::shared();
    // The trash and the taccuino are searched too. A meeting that is untitled or not found is
    // shown by its record name.
    for (const QList<Meeting> &list : {store.meetings(), store.trashedMeetings(), store.taccuinoMeetings()}) {
        for (const Meeting &meeting : list) {
            if (meeting.id == recordName)
                return meeting.title.isEmpty() ? recordName : meeting.title;
        }
    }
    return recordName;
}

void SyncDamagedModel::refresh()
{
    // The engine's pointer clears itself when the engine is destroyed, which reads here as no
    // damaged records.
    const QStringList names = m_engine ? m_engine->damagedRecords() : QStringList();
    const int before = count();
    // Both lists are sorted: one walk removes the rows gone and inserts the rows new.
    qsizetype row = 0;
    qsizetype next = 0;
    // Rows a, c against names b, c: a sorts before b and is removed, b is inserted ahead of c,
    // then c matches and stays. Each change is wrapped in its own begin and end call, with the row
    // as it stands at that moment.
    while (row < m_names.size() || next < names.size()) {
        if (next < names.size() && row < m_names.size() && m_names.at(row) == names.at(next)) {
            ++row;
            ++next;
        } else if (next >= names.size() || (row < m_names.size() && m_names.at(row) < names.at(next))) {
            beginRemoveRows({}, int(row), int(row));
            m_names.removeAt(row);
            m_titles.removeAt(row);
            endRemoveRows();
        } else {
            beginInsertRows({}, int(row), int(row));
            m_names.insert(row, names.at(next));
            // The title is looked up once, on insertion; rows that stay keep theirs.
            m_titles.insert(row, titleOf(names.at(next)));
            endInsertRows();
            ++row;
            ++next;
        }
    }
    // One row out and one in leaves the count equal, so no signal is sent.
    if (count() != before)
        Q_EMIT countChanged();
}
