/*
 * Answers what the selection bar shows and carries out its actions on the chosen meetings. The
 * chosen ids live in the window's model; this class adds a cached list of the ids that could be
 * chosen, dropped when the search text or the library changes. Moving, exporting and trashing go
 * through the store's whole list, pick the chosen meetings, do their work and then clear the
 * selection. Trashing also has the open drafts written first and leaves out a meeting whose drafts
 * cannot be saved.
 */
#include "ui/window/SelectionBarModel.h"

#include "Core/files/LocalNotice.h"
#include "Core/store/MeetingStore.h"
#include "platform/filemanager/FileManagerDBus.h"
#include "ui/detail/DraftCache.h"
#include "ui/theme/LibraryExport.h"
#include "ui/window/ContentViewModel.h"

#include <algorithm>

SelectionBarModel::SelectionBarModel(ContentViewModel &view)
    : QObject(&view)
    , m_view(view)
{
    // A new selection leaves the selectable ids as they were, so this only emits. The search text
    // and the library decide what those ids are, so their signals go through invalidate.
    connect(&m_view, &ContentViewModel::selectedIDsChanged, this, &SelectionBarModel::changed);
    connect(&m_view, &ContentViewModel::searchTextChanged, this, &SelectionBarModel::invalidate);
    MeetingStore *store = m_view.store();
    connect(store, &MeetingStore::meetingsChanged, this, &SelectionBarModel::invalidate);
    connect(store, &MeetingStore::meetingsReloaded, this, &SelectionBarModel::invalidate);
    connect(store, &MeetingStore::foldersChanged, this, &SelectionBarModel::projectsChanged);
}

SelectionBarModel::~SelectionBarModel() = default;

void SelectionBarModel::setDrafts(DraftCache *drafts)
{
    m_drafts = drafts;
}

void SelectionBarModel::invalidate()
{
    // Dropped before the signal, since listeners read the properties in answer to it and would get
    // the old ids.
    m_selectable.reset();
    Q_EMIT changed();
}

QList<Meeting> SelectionBarModel::selectableMeetings() const
{
    const QString search = m_view.searchText();
    if (search.isEmpty())
        return m_view.store()->meetings();
    QList<Meeting> hits;
    for (const auto &result : m_view.store()->searchResults(search))
        hits.append(result.meeting);
    return hits;
}

const QStringList &SelectionBarModel::selectableIDs() const
{
    // Asked for on every change of the selection: the search runs once per search text.
    if (!m_selectable) {
        // Filled on first use after an invalidate. The reference returned points into the cache,
        // so it must not be kept past the next invalidate.
        const QList<Meeting> meetings = selectableMeetings();
        QStringList ids;
        ids.reserve(meetings.size());
        for (const Meeting &meeting : meetings)
            ids.append(meeting.id);
        m_selectable = std::move(ids);
    }
    return *m_selectable;
}

qsizetype SelectionBarModel::selectableCount() const
{
    // Without a search every meeting can be chosen: the library need not be listed for a count.
    if (m_view.searchText().isEmpty())
        return m_view.store()->meetings().size();
    return selectableIDs().size();
}

int SelectionBarModel::count() const
{
    return int(m_view.selectedCount());
}

QString SelectionBarModel::countText() const
{
    // Picked by count as well, so that one reads right even where no plural forms are loaded.
    const int n = count();
    return n == 1 ? tr("%n selezionata", nullptr, n) : tr("%n selezionate", nullptr, n);
}

QString SelectionBarModel::trashTitle() const
{
    const int n = count();
    return n == 1 ? tr("Spostare %n nota nel cestino?", nullptr, n) : tr("Spostare %n note nel cestino?", nullptr, n);
}

bool SelectionBarModel::allSelected() const
{
    // Read at every change of the library: fewer chosen than there are to choose is an answer
    // without a look at each.
    const qsizetype selectable = selectableCount();
    // The zero check is needed because all_of is true for an empty list. With 5 to choose from and
    // 3 chosen the answer is no at once; with 5 chosen the ids are still compared, as some may
    // come from another search.
    if (selectable == 0 || m_view.selectedCount() < selectable)
        return false;
    const QStringList &ids = selectableIDs();
    return std::all_of(ids.cbegin(), ids.cend(), [this](const QString &id) { return m_view.isChosen(id); });
}

bool SelectionBarModel::canSelectAll() const
{
    return selectableCount() > 0;
}

QStringList SelectionBarModel::projects() const
{
    return m_view.store()->folders();
}

QString SelectionBarModel::exportPrompt()
{
    return tr("Esporta le note selezionate (un file .md ciascuna)");
}

void SelectionBarModel::toggleAll()
{
    // Ids chosen under another search go either way.
    m_view.setSelectedIDs(allSelected() ? QStringList() : selectableIDs());
}

void SelectionBarModel::end()
{
    // Empties the selection, so an action has to finish its isChosen checks before it calls this.
    m_view.setSelectedIDs({});
    m_view.setSelecting(false);
}

void SelectionBarModel::finish()
{
    end();
}

void SelectionBarModel::moveSelected(const QString &project)
{
    MeetingStore *store = m_view.store();
    // The loop walks its own copy of the list, because assign works on the store meanwhile.
    const QList<Meeting> meetings = store->meetings();
    {
        // The braces end the batch before the selection is cleared and selection mode is left.
        MeetingStore::Batch batch(*store);
        for (const Meeting &meeting : meetings) {
            if (m_view.isChosen(meeting.id))
                (void)store->assign(meeting, project.isEmpty() ? std::nullopt : std::optional(project));
        }
    }
    end();
}

SelectionBarModel::ExportCounts SelectionBarModel::exportSelected(const QString &folder)
{
    QList<Meeting> chosen;
    // Looks through the whole library rather than the search's hits, so a meeting chosen under an
    // earlier search is exported as well.
    for (const Meeting &meeting : m_view.store()->meetings()) {
        if (m_view.isChosen(meeting.id))
            chosen.append(meeting);
    }
    const LibraryExport::Result result = LibraryExport::write(LibraryExport::entries(chosen), folder);
    return ExportCounts{int(result.written.size()), result.failed};
}

QString SelectionBarModel::failureBody(const ExportCounts &counts)
{
    return LibraryExport::failureText(counts.written, counts.failed, QString());
}

QString SelectionBarModel::failureBody(const ExportCounts &counts, const QString &folder)
{
    return LibraryExport::failureText(counts.written, counts.failed, folder);
}

QString SelectionBarModel::resultText(int written, const QString &folder)
{
    return LibraryExport::resultText(written, folder);
}

QString SelectionBarModel::exportTo(const QUrl &folder)
{
    // A panel that gave no folder keeps the mode and the selection.
    if (!folder.isLocalFile() || folder.toLocalFile().isEmpty())
        return {};
    const QString path = folder.toLocalFile();
    const ExportCounts counts = exportSelected(path);
    // Some files may fail while others are written: with 3 written and 1 failed the folder is
    // shown, the result text is set and the failure text is returned too.
    if (counts.written > 0) {
        // Made only when first needed, so one given through setRevealer beforehand is used
        // instead.
        if (!m_revealer)
            m_revealer = std::make_shared<FileManagerDBus>();
        m_revealer->reveal(path);
    }
    // An export that wrote nothing gives an empty text, which also replaces the message of the
    // export before it.
    const QString result = counts.written > 0 ? resultText(counts.written, path) : QString();
    if (result != m_exportResult) {
        m_exportResult = result;
        Q_EMIT exportResultChanged();
    }
    end();
    return failureBody(counts, path);
}

void SelectionBarModel::askToTrash()
{
    // With nothing chosen there is nothing to confirm, so the sheet stays closed.
    if (count() > 0)
        m_view.sheets()->setConfirmTrashSelected(true);
}

void SelectionBarModel::trashSelected()
{
    MeetingStore *store = m_view.store();
    const QList<Meeting> meetings = store->meetings();
    // The drafts pointer becomes null when the cache it points to is destroyed; the shared cache
    // then takes over, as it does when none was set.
    DraftCache *drafts = m_drafts ? m_drafts.data() : &DraftCache::shared();
    QStringList kept;
    {
        MeetingStore::Batch batch(*store);
        for (const Meeting &meeting : meetings) {
            if (!m_view.isChosen(meeting.id))
                continue;
            // The open page writes what was typed last before its folder goes, so that it goes
            // to the trash with the folder rather than into a folder that is not there.
            if (!drafts->flushMeeting(meeting.id)) {
                // Only this meeting is passed over; the loop goes on with the rest. The title is
                // kept because the selection is cleared at the end and the notice is what tells
                // the user which ones stayed.
                kept.append(meeting.title);
                continue;
            }
            // Leaves the meeting's page before its folder moves, so the window does not go on
            // showing a meeting that is in the trash. A page on anything else is left alone.
            if (m_view.routing()->sel() == Selection::meeting(meeting.id))
                m_view.routing()->goHome();
            (void)store->trash(meeting);
        }
    }
    m_view.sheets()->setConfirmTrashSelected(false);
    end();
    if (!kept.isEmpty()) {
        // The titles are joined inside one outer pair of quotes: A and B become «A», «B», and a
        // single title becomes «A».
        LocalNotice::show(tr("Norvane · Incontri non spostati nel cestino"),
            tr("Le note aperte di questi incontri non si possono salvare, quindi restano dove sono: %1. Copia il "
               "testo altrove, poi riprova.")
                .arg(QStringLiteral("«") + kept.join(QStringLiteral("», «")) + QStringLiteral("»")));
    }
}
