/*
 * Shows the notebook's entries as cards, narrowed by a filter, and passes a card's moves on to the
 * store. Everything the list shows is built in rebuild(), which reads the store and each shown
 * entry's note file, so data() only hands out prepared values. Rebuilds come from the store's
 * signal, from a change of filter and after each move, and rows given by the page count only until
 * the next one.
 */
#include "ui/projects/TaccuinoViewModel.h"

#include "Core/base/FileIO.h"
#include "Core/files/SafeFileName.h"
#include "Core/store/MeetingStore.h"

#include <algorithm>

TaccuinoViewModel::TaccuinoViewModel(QObject *parent)
    : TaccuinoViewModel(MeetingStore::shared(), parent)
{
}

TaccuinoViewModel::TaccuinoViewModel(MeetingStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    connect(&m_store, &MeetingStore::meetingsChanged, this, &TaccuinoViewModel::rebuild);
    // Folders only feed the `projects` property, so the signal is passed straight on and no note
    // file is read again.
    connect(&m_store, &MeetingStore::foldersChanged, this, &TaccuinoViewModel::contentChanged);
    rebuild();
}

int TaccuinoViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

QVariant TaccuinoViewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card &card = m_cards.at(index.row());
    switch (role) {
    case EntryIDRole:
        return card.entry.id;
    case TitleRole:
        return card.entry.title;
    case DateTextRole:
        return card.dateText;
    case TextRole:
        return card.text;
    case DebriefRole:
        return card.entry.isDebrief;
    case FileNameRole:
        return card.fileName;
    default:
        return {};
    }
}

QHash<int, QByteArray> TaccuinoViewModel::roleNames() const
{
    return {{EntryIDRole, "entryID"},
        {TitleRole, "title"},
        {DateTextRole, "dateText"},
        {TextRole, "text"},
        {DebriefRole, "isDebrief"},
        {FileNameRole, "fileName"}};
}

// The labels follow allCases(), so a label's place in this list is the index that setFilterIndex()
// takes.
QStringList TaccuinoViewModel::filterLabels()
{
    QStringList out;
    for (TaccuinoFilter filter : TaccuinoFilters::allCases())
        out.append(TaccuinoFilters::label(filter));
    return out;
}

QStringList TaccuinoViewModel::projects() const
{
    return m_store.folders();
}

// An unchanged filter returns early, which spares reading all the note files again.
void TaccuinoViewModel::setFilter(TaccuinoFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
    rebuild();
}

// An index out of range is ignored. filterIndex() answers with the enum's own number, so the two
// agree only while allCases() lists the values in numeric order from zero.
void TaccuinoViewModel::setFilterIndex(int index)
{
    const QList<TaccuinoFilter> cases = TaccuinoFilters::allCases();
    if (index >= 0 && index < cases.size())
        setFilter(cases.at(index));
}

void TaccuinoViewModel::setShowFilterPicker(bool show)
{
    if (show == m_showFilterPicker)
        return;
    m_showFilterPicker = show;
    Q_EMIT showFilterPickerChanged();
}

void TaccuinoViewModel::chooseFilter(int index)
{
    setFilterIndex(index);
    setShowFilterPicker(false);
}

void TaccuinoViewModel::rebuild()
{
    const QList<Meeting> entries = m_store.taccuinoMeetings();
    // Counted before the filter: `empty` speaks of the whole notebook, and a filter that hides
    // every card does not make it true.
    m_entryCount = entries.size();
    m_hasSelfReviews = std::ranges::any_of(entries, [](const Meeting &entry) { return entry.isDebrief; });
    // Without a self-review the pill is gone, and with it the only way back from a narrowed
    // list: the filter returns to everything rather than leave the page blank.
    if (!m_hasSelfReviews && m_filter != TaccuinoFilter::all) {
        // Set directly and not through setFilter(), which would call rebuild() again from inside
        // itself.
        m_filter = TaccuinoFilter::all;
        m_showFilterPicker = false;
        Q_EMIT filterChanged();
        Q_EMIT showFilterPickerChanged();
    }
    beginResetModel();
    m_cards.clear();
    for (const Meeting &entry : entries) {
        // Skipped before the file is read, so hidden entries cost no disk access.
        if (!TaccuinoFilters::shows(m_filter, entry))
            continue;
        const FileIO::TextRead notes = FileIO::readText(entry.folder + QStringLiteral("/notes.md"));
        m_cards.append({entry,
            MeetingStore::dateFormatter(entry.date),
            notes.ok() ? notes.text : QString(),
            SafeFileName::make(entry.title, 60)});
    }
    endResetModel();
    Q_EMIT contentChanged();
}

// Rebuilds whatever the store signalled, so the cards match the store after a move whether or not
// it took place.
void TaccuinoViewModel::raiseRefresh()
{
    ++m_refresh;
    Q_EMIT refreshChanged();
    rebuild();
}

void TaccuinoViewModel::moveToProject(int row, const QString &project)
{
    if (row < 0 || row >= m_cards.size())
        return;
    // A copy: the store's signals rebuild the cards while it still reads the entry.
    const Meeting entry = m_cards.at(row).entry;
    (void)m_store.promoteFromTaccuino(entry, project);
    raiseRefresh();
}

// The same store call as for a project, with no project named.
void TaccuinoViewModel::moveToArchive(int row)
{
    if (row < 0 || row >= m_cards.size())
        return;
    // A copy, for the same reason as in moveToProject(): a rebuild during the call clears m_cards.
    const Meeting entry = m_cards.at(row).entry;
    (void)m_store.promoteFromTaccuino(entry, std::nullopt);
    raiseRefresh();
}

void TaccuinoViewModel::moveToTrash(int row)
{
    if (row < 0 || row >= m_cards.size())
        return;
    const Meeting entry = m_cards.at(row).entry;
    (void)m_store.trash(entry);
    raiseRefresh();
}
