#include "ui/window/SidebarModel.h"

#include "Core/files/index/SearchHighlight.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/ListEdits.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ReadingPool.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ThemeManager.h"
#include "ui/window/ContentRouting.h"
#include "ui/window/ContentViewModel.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

struct SectionSpec {
    Selection::Kind kind;
    const char *title;
    const char *symbol;
};

// The nine section rows, in their order; there is none for the comparison page.
constexpr std::array kSections{
    SectionSpec{Selection::Kind::home, QT_TRANSLATE_NOOP("SidebarModel", "Home"), "house"},
    SectionSpec{
        Selection::Kind::askAll, QT_TRANSLATE_NOOP("SidebarModel", "Chiedi a Norvane"), "sparkles.rectangle.stack"},
    SectionSpec{Selection::Kind::taccuino, QT_TRANSLATE_NOOP("SidebarModel", "Taccuino"), "book.closed"},
    SectionSpec{Selection::Kind::actions, QT_TRANSLATE_NOOP("SidebarModel", "Azioni"), "checklist"},
    SectionSpec{Selection::Kind::decisions, QT_TRANSLATE_NOOP("SidebarModel", "Decisioni"), "checkmark.seal"},
    SectionSpec{Selection::Kind::people, QT_TRANSLATE_NOOP("SidebarModel", "Persone"), "person.2"},
    SectionSpec{Selection::Kind::shared, QT_TRANSLATE_NOOP("SidebarModel", "Condivise"), "link"},
    SectionSpec{
        Selection::Kind::analytics, QT_TRANSLATE_NOOP("SidebarModel", "Andamento"), "chart.line.uptrend.xyaxis"},
    SectionSpec{Selection::Kind::trash, QT_TRANSLATE_NOOP("SidebarModel", "Cestino"), "trash"},
};

QString kindName(SidebarRow::Kind kind)
{
    switch (kind) {
    case SidebarRow::Kind::section:
        return QStringLiteral("section");
    case SidebarRow::Kind::divider:
        return QStringLiteral("divider");
    case SidebarRow::Kind::project:
        return QStringLiteral("project");
    case SidebarRow::Kind::meeting:
        return QStringLiteral("meeting");
    case SidebarRow::Kind::emptyProject:
        return QStringLiteral("emptyProject");
    case SidebarRow::Kind::moreProjects:
        return QStringLiteral("moreProjects");
    case SidebarRow::Kind::rootHeader:
        return QStringLiteral("rootHeader");
    case SidebarRow::Kind::rootHint:
        return QStringLiteral("rootHint");
    case SidebarRow::Kind::resultsHeader:
        return QStringLiteral("resultsHeader");
    case SidebarRow::Kind::noResults:
        return QStringLiteral("noResults");
    }
    return {};
}

QString sectionKey(Selection::Kind kind)
{
    return QStringLiteral("section:") + Selection::kindName(kind);
}

QString projectKey(const QString &name)
{
    return QStringLiteral("project:") + name;
}

QString meetingKey(const QString &id)
{
    return QStringLiteral("meeting:") + id;
}

// `work` over [0, count) in runs of `chunk`, side by side on the reading pool when `parallel`.
void forEachChunk(
    qsizetype count, qsizetype chunk, bool parallel, const std::function<void(qsizetype, qsizetype)> &work)
{
    if (!parallel || count <= chunk) {
        work(0, count);
        return;
    }
    std::vector<qsizetype> starts;
    for (qsizetype from = 0; from < count; from += chunk)
        starts.push_back(from);
    ReadingPool::blockingMap(starts, [&](qsizetype from) { work(from, std::min(from + chunk, count)); });
}

// `key`: the row's key when another step makes it (left empty until then); else made here.
SidebarRow meetingRow(
    const Meeting &meeting, const QString &project, const QString &snippet, std::optional<QString> key = std::nullopt)
{
    SidebarRow row;
    row.kind = SidebarRow::Kind::meeting;
    row.key = key ? std::move(*key) : meetingKey(meeting.id);
    row.meetingID = meeting.id;
    row.title = meeting.title;
    row.date = meeting.date;
    row.published = meeting.publishedURL && !meeting.publishedURL->isEmpty();
    row.project = project;
    row.snippet = snippet;
    return row;
}

} // namespace

SidebarModel::SidebarModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_commands(new SidebarCommands(m_context, this))
    , m_drop(new SidebarDrop(m_context, this))
    , m_navigation(new SidebarNavigation(m_context, *this, this))
    , m_search(new SidebarSearch(m_context, this))
{
    // A change that came while the index was asked is not in these hits: they are shown, and
    // the index is asked again.
    connect(m_search, &SidebarSearch::hitsArrived, this, [this] {
        const bool changedSince = m_refreshQueued;
        refresh();
        if (changedSince)
            scheduleRefresh();
    });
    connect(&ThemeManager::shared(), &ThemeManager::coloursChanged, this, [this] {
        changedAll(SidebarRow::Kind::meeting, {SnippetRole});
    });
}

SidebarModel::~SidebarModel()
{
    // A build on its way finishes first; what it posted back is dropped with this object.
    m_builder.reset();
}

MeetingStore *SidebarModel::store() const
{
    return m_context.store();
}

bool SidebarModel::libraryLoading() const
{
    const MeetingStore *library = store();
    return library && !library->isLoaded();
}

void SidebarModel::setView(ContentViewModel *window)
{
    if (m_context.m_view == window)
        return;
    if (ContentViewModel *before = m_context.m_view) {
        disconnect(before, nullptr, this, nullptr);
        disconnect(before->routing(), nullptr, this, nullptr);
        if (before->store())
            disconnect(before->store(), nullptr, this, nullptr);
    }
    m_context.m_view = window;
    Q_EMIT loadingChanged();
    if (view()) {
        const auto structural = [this] {
            m_navKept = false;
            refresh();
        };
        connect(view(), &ContentViewModel::searchTextChanged, this, &SidebarModel::onSearchTextChanged);
        connect(view(), &ContentViewModel::expandedFoldersChanged, this, structural);
        connect(view(), &ContentViewModel::showAllFoldersChanged, this, structural);
        connect(view()->routing(), &ContentRouting::selChanged, this, &SidebarModel::onSelectionChanged);
        connect(view(), &ContentViewModel::hoveredFolderChanged, this, [this] {
            const QString now = view()->hoveredFolder();
            changed(projectKey(m_lastHovered), {HoveredRole});
            changed(projectKey(now), {HoveredRole});
            m_lastHovered = now;
        });
        connect(view(), &ContentViewModel::dropTargetFolderChanged, this, &SidebarModel::onDragStateChanged);
        connect(view(), &ContentViewModel::draggingFolderChanged, this, &SidebarModel::onDragStateChanged);
        connect(view(), &ContentViewModel::dropTargetRootChanged, this, [this] {
            changed(QStringLiteral("root"), {DropTargetRole});
        });
        const auto ticks = [this] { changedAll(SidebarRow::Kind::meeting, {SelectedRole, SelectingRole, TickedRole}); };
        connect(view(), &ContentViewModel::selectingChanged, this, ticks);
        connect(view(), &ContentViewModel::selectedIDsChanged, this, ticks);

        MeetingStore *library = view()->store();
        // What changes only counts: a build under way takes the new ones when it is applied.
        const auto later = [this] { scheduleRefresh(true); };
        const auto rebuild = [this] {
            m_rebuildQueued = true;
            m_navKept = false;
            scheduleRefresh();
        };
        connect(library, &MeetingStore::meetingsChanged, this, &SidebarModel::onMeetingsChanged);
        connect(library, &MeetingStore::meetingRowsChanged, this, &SidebarModel::onMeetingRowsChanged);
        connect(library, &MeetingStore::meetingsReloaded, this, later);
        connect(library, &MeetingStore::loadedChanged, this, [this] {
            changed(QStringLiteral("hint"), {TitleRole, LibraryEmptyRole});
            Q_EMIT loadingChanged();
        });
        connect(library, &MeetingStore::foldersChanged, this, rebuild);
        connect(library, &MeetingStore::folderColorsChanged, this, rebuild);
        connect(library, &MeetingStore::decisionsChanged, this, later);
        connect(library, &MeetingStore::deletedTodosChanged, this, later);
        // The results of a search the full-text index could not answer come in late: the
        // search is asked again, and the scan that finished answers it.
        connect(library, &MeetingStore::searchResultsChanged, this, [this, rebuild] {
            m_search->invalidate();
            rebuild();
        });
        connect(library, &MeetingStore::shelfCountsChanged, this, later);
        const auto people = [this] {
            m_peopleDirty = true;
            scheduleRefresh(true);
        };
        // The store says when the owners may have changed: an action ticked leaves them.
        connect(library, &MeetingStore::actionsChanged, this, later);
        connect(library, &MeetingStore::personGroupsChanged, this, people);

        m_lastSel = view()->routing()->sel();
        m_lastHovered = view()->hoveredFolder();
        m_lastDropTarget = view()->dropTargetFolder();
        m_lastDragging = view()->draggingFolder();
        m_peopleDirty = true;
        m_sharedDirty = true;
        recount();
    }
    refresh();
    Q_EMIT viewChanged();
}

// ---- Rows

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> SidebarModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {RowKeyRole, "rowKey"},
        {TitleRole, "title"},
        {SymbolRole, "symbol"},
        {CountRole, "count"},
        {SelectedRole, "selected"},
        {ProjectRole, "project"},
        {ColorNameRole, "colorName"},
        {ExpandedRole, "expanded"},
        {CanMoveUpRole, "canMoveUp"},
        {CanMoveDownRole, "canMoveDown"},
        {CanSortRole, "canSort"},
        {HoveredRole, "hovered"},
        {DropTargetRole, "dropTarget"},
        {InsertionMarkRole, "insertionMark"},
        {MeetingIDRole, "meetingID"},
        {DateTextRole, "dateText"},
        {SnippetRole, "snippet"},
        {PublishedRole, "published"},
        {SelectingRole, "selecting"},
        {TickedRole, "ticked"},
        {LibraryEmptyRole, "libraryEmpty"},
        {FirstRole, "first"},
    };
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SidebarRow &row = m_rows.at(index.row());
    const bool isProject = row.kind == SidebarRow::Kind::project;
    const bool isMeeting = row.kind == SidebarRow::Kind::meeting;
    const bool selecting = view() && view()->selecting();
    const bool ticked = isMeeting && view() && view()->isChosen(row.meetingID);
    switch (Role(role)) {
    case KindRole:
        return kindName(row.kind);
    case RowKeyRole:
        return row.key;
    case TitleRole:
        switch (row.kind) {
        case SidebarRow::Kind::meeting:
            return row.title;
        case SidebarRow::Kind::moreProjects:
            return row.expanded ? tr("Mostra meno") : tr("Mostra altre (%1)").arg(row.count);
        case SidebarRow::Kind::rootHeader:
            return tr("Registrazioni");
        case SidebarRow::Kind::resultsHeader:
            return tr("Risultati");
        case SidebarRow::Kind::noResults:
            return tr("Nessun risultato.");
        case SidebarRow::Kind::emptyProject:
            return tr("vuota");
        case SidebarRow::Kind::rootHint:
            // An empty list says nothing before the library has been read.
            if (libraryLoading())
                return tr("Caricamento delle registrazioni…");
            return row.libraryEmpty ? tr("Nessuna nota, per ora. Gli incontri che registri finiscono qui.")
                                    : tr("Trascina qui una nota per toglierla da un progetto.");
        case SidebarRow::Kind::section:
            return tr(row.title.toUtf8().constData());
        default:
            return row.title;
        }
    case SymbolRole:
        if (row.kind == SidebarRow::Kind::moreProjects)
            return row.expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
        return row.symbol;
    case CountRole:
        return row.count;
    case SelectedRole:
        if (!view())
            return false;
        if (row.kind == SidebarRow::Kind::section)
            return view()->routing()->sel() == Selection::section(row.section);
        if (isProject)
            return view()->routing()->sel() == Selection::folder(row.project);
        if (isMeeting)
            return selecting ? ticked : view()->routing()->sel() == Selection::meeting(row.meetingID);
        return false;
    case ProjectRole:
        return row.project;
    case ColorNameRole:
        return row.colorName;
    case ExpandedRole:
        return row.expanded;
    case CanMoveUpRole:
        return row.canMoveUp;
    case CanMoveDownRole:
        return row.canMoveDown;
    case CanSortRole:
        return row.canSort;
    case HoveredRole:
        return isProject && view() && view()->hoveredFolder() == row.project;
    case DropTargetRole:
        if (row.kind == SidebarRow::Kind::rootHeader)
            return view() && view()->dropTargetRoot();
        // A meeting over the row: projects being dragged show the mark instead.
        return isProject && view() && view()->dropTargetFolder() == row.project && view()->draggingFolder().isEmpty();
    case InsertionMarkRole:
        return isProject && view() && view()->dropTargetFolder() == row.project && !view()->draggingFolder().isEmpty()
            && view()->draggingFolder() != row.project;
    case MeetingIDRole:
        return row.meetingID;
    case DateTextRole:
        return isMeeting ? MeetingStore::dateFormatter(row.date) : QString();
    case SnippetRole:
        // Our own tags around escaped runs: the view may show it as styled text.
        return row.snippet.isEmpty()
            ? QString()
            : SearchHighlight::escapedSnippet(row.snippet, ThemeManager::shared().accent().name(QColor::HexRgb));
    case PublishedRole:
        return isMeeting && row.published;
    case SelectingRole:
        return selecting;
    case TickedRole:
        return ticked;
    case LibraryEmptyRole:
        return row.libraryEmpty && !libraryLoading();
    case FirstRole:
        return index.row() == 0;
    }
    return {};
}

QStringList SidebarModel::projects() const
{
    return m_projects;
}

void SidebarModel::scheduleRefresh(bool countsOnly)
{
    if (!countsOnly)
        m_countsOnly = false;
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_refreshQueued)
                return;
            recount();
            // The hits may have changed with the library: the search is asked again.
            if (view() && !view()->searchText().isEmpty()) {
                m_refreshQueued = false;
                m_countsOnly = true;
                m_search->ask();
                return;
            }
            // The list being built is of the library as it still is: it is applied with the
            // counts of then, and nothing is built again for them.
            if (m_building && m_countsOnly) {
                m_refreshQueued = false;
                return;
            }
            // The rows are shown and a patch would need their placements, a few milliseconds
            // away: it follows them.
            if (m_placing) {
                m_refreshQueued = false;
                m_refreshWaits = true;
                return;
            }
            m_countsOnly = true;
            if (!patchMeetings())
                refresh();
        },
        Qt::QueuedConnection);
}

void SidebarModel::onMeetingsChanged()
{
    m_navKept = false;
    m_sharedDirty = true;
    // The store pairs each new list with its row changes at once: a list that came without
    // them was edited in a way the changes cannot tell.
    if (m_awaitingRows)
        m_rebuildQueued = true;
    m_awaitingRows = true;
    scheduleRefresh();
}

void SidebarModel::onMeetingRowsChanged(const RowChanges &changes)
{
    m_awaitingRows = false;
    m_pendingRows.append(changes);
    scheduleRefresh();
}

void SidebarModel::recount()
{
    MeetingStore *library = store();
    if (!library) {
        m_counts = {};
        return;
    }
    // The notebook and the trash keep their own counts: they are never listed here.
    m_counts.taccuino = library->taccuinoCount();
    m_counts.trash = library->trashCount() + int(library->deletedTodos().size());
    // The store keeps the open actions counted; the rest is counted only when what it counts
    // changed, never for an action ticked.
    m_counts.openActions = library->openActionCount();
    m_counts.decisions = int(library->decisions().size());
    if (m_sharedDirty) {
        m_counts.shared
            = int(std::count_if(library->meetings().cbegin(), library->meetings().cend(), [](const Meeting &m) {
                  return m.publishedURL.has_value();
              }));
        m_sharedDirty = false;
    }
    if (m_peopleDirty || library->actionOwnersRevision() != m_ownersRevision) {
        m_counts.people = int(library->actionOwners().size());
        m_ownersRevision = library->actionOwnersRevision();
        m_peopleDirty = false;
    }
}

void SidebarModel::onSearchTextChanged()
{
    if (view() && !view()->searchText().isEmpty()) {
        // A long navigation list is kept while searching: when the search ends with nothing
        // changed meanwhile, it comes back whole instead of being built again.
        if (m_search->idle() && m_rows.size() > wholeReplacement) {
            m_navRows = m_rows;
            m_navIndex = m_index;
            m_navPlacements = m_placements;
            m_navPatchable
                = (m_patchable || m_placing) && !m_rebuildQueued && !m_awaitingRows && m_pendingRows.isEmpty();
            m_navPlacing = m_placing;
            m_navPlaceTicket = m_placeTicket;
            m_navKept = true;
        }
        updateListState();
        m_search->ask();
        return;
    }
    // Back to the navigation list: an answer still on its way is dropped.
    m_search->forget();
    if (m_navKept && m_navPatchable) {
        restoreNavigation();
        return;
    }
    m_navKept = false;
    refresh();
}

void SidebarModel::restoreNavigation()
{
    ++m_buildTicket;
    m_building = false;
    m_refreshWaits = false;
    m_navKept = false;
    m_refreshQueued = false;
    beginResetModel();
    m_rows = std::move(m_navRows);
    endResetModel();
    m_index = std::move(m_navIndex);
    m_placements = std::move(m_navPlacements);
    // Placements still on their way come to these rows.
    m_placing = m_navPlacing;
    m_placeTicket = m_navPlaceTicket;
    m_patchable = !m_placing;
    m_navPlacing = false;
    m_navRows = {};
    m_navIndex = {};
    m_navPlacements = {};
    // The badges may have moved while searching.
    QList<SidebarRow> sections = sectionRows();
    for (qsizetype i = 0; i < sections.size() && i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == sections.at(i).key && !(m_rows.at(i) == sections.at(i))) {
            m_rows[i] = std::move(sections[i]);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    updateListState();
}

void SidebarModel::refresh()
{
    m_refreshQueued = false;
    m_countsOnly = true;
    // A build still on its way is of an older state, and the rows shown are about to be
    // replaced: this refresh covers what waited for their placements.
    ++m_buildTicket;
    m_building = false;
    m_placing = false;
    m_refreshWaits = false;
    // Searching, and the hits of the text not come yet: the rows stay as they are meanwhile.
    if (view() && !view()->searchText().isEmpty() && !m_search->answered(view()->searchText())) {
        m_patchable = false;
        updateListState();
        if (!m_search->asked(view()->searchText()))
            m_search->ask();
        return;
    }
    // What changes from here on is patched onto, or rebuilt over, what is built now.
    m_rebuildQueued = false;
    m_awaitingRows = false;
    m_pendingRows = {};
    if (store() && view()->searchText().isEmpty() && store()->meetings().size() >= m_offThreadFrom) {
        buildOffThread();
        return;
    }
    finish(buildRows());
}

void SidebarModel::buildOffThread()
{
    // The rows stay as they are until the new ones come; nothing is patched onto them meanwhile.
    m_patchable = false;
    m_building = true;
    if (!m_builder) {
        m_builder = std::make_unique<QThreadPool>();
        m_builder->setMaxThreadCount(1);
    }
    const quint64 ticket = m_buildTicket;
    m_builder->start([this, ticket, in = navigationInputs()]() mutable {
        buildNavigation(
            in,
            [this, ticket](BuiltRows built) { showBuilt(ticket, std::make_shared<BuiltRows>(std::move(built))); },
            [this, ticket](QHash<QString, QString> made) {
                auto placements = std::make_shared<QHash<QString, QString>>(std::move(made));
                QMetaObject::invokeMethod(
                    this,
                    [this, ticket, placements]() mutable {
                        // To the rows they were made for: those shown, or those kept while searching.
                        if (m_navKept && m_navPlacing && ticket == m_navPlaceTicket) {
                            m_navPlacing = false;
                            m_navPlacements = *placements;
                        }
                        if (m_placing && ticket == m_placeTicket) {
                            m_placing = false;
                            m_patchable = true;
                            m_placements = *placements;
                            if (std::exchange(m_refreshWaits, false))
                                scheduleRefresh(m_countsOnly);
                        }
                        dispose(std::move(placements));
                    },
                    Qt::QueuedConnection);
            });
    });
}

void SidebarModel::buildNavigation(const NavigationInputs &in,
    const std::function<void(BuiltRows)> &show,
    const std::function<void(QHash<QString, QString>)> &placed)
{
    BuiltRows built = navigationRows(in, true);
    const bool placementsFollow = built.placementsFollow;
    std::vector<qint32> projectOf = std::move(built.projectOf);
    show(std::move(built));
    if (!placementsFollow)
        return;
    // Where each meeting is listed is what a later patch needs, not what the rows show: it is
    // made once they are on their way.
    std::optional<QHash<QString, QString>> placements = placementsOf(in, projectOf);
    if (!placements) {
        // An id listed twice, in a place the rows do not show: they are laid again without it.
        show(navigationRows(in));
        return;
    }
    placed(std::move(*placements));
}

void SidebarModel::showBuilt(quint64 ticket, std::shared_ptr<BuiltRows> built)
{
    QMetaObject::invokeMethod(
        this,
        [this, ticket, built = std::move(built)]() mutable {
            if (ticket != m_buildTicket) {
                dispose(std::move(built));
                return;
            }
            m_building = false;
            // The badges as they are now: counts that moved during the build.
            const QList<SidebarRow> sections = sectionRows();
            for (qsizetype i = 0; i < sections.size() && i < built->rows.size(); ++i)
                if (built->rows.at(i).key == sections.at(i).key)
                    built->rows[i] = sections.at(i);
            m_placing = built->placementsFollow;
            m_placeTicket = ticket;
            finish(std::move(*built));
            dispose(std::move(built));
            if (!m_placing && std::exchange(m_refreshWaits, false))
                scheduleRefresh(m_countsOnly);
        },
        Qt::QueuedConnection);
}

void SidebarModel::finish(BuiltRows built)
{
    apply(std::move(built.rows), std::move(built.index));
    m_patchable = built.placements.has_value();
    m_placements = built.placements ? std::move(*built.placements) : QHash<QString, QString>();
    updateListState();
}

void SidebarModel::dispose(std::shared_ptr<void> held)
{
    // A long list takes a while to free: it goes where it was built.
    if (!m_builder || !held)
        return;
    m_builder->start([held = std::move(held)]() mutable { held.reset(); });
}

namespace {

// The ids a patch looks for in the store's list, met one by one in a walk of it: a few are
// compared as they stand, which is quicker than hashing every id of a long list.
class Wanted
{
public:
    explicit Wanted(QStringList ids)
        : m_ids(std::move(ids))
        , m_left(m_ids.size())
    {
        if (m_ids.size() > few)
            m_set = QSet<QString>(m_ids.cbegin(), m_ids.cend());
    }
    [[nodiscard]] bool isEmpty() const { return m_left == 0; }
    [[nodiscard]] bool take(const QString &id)
    {
        if (m_ids.size() > few) {
            if (!m_set.remove(id))
                return false;
        } else {
            const qsizetype at = m_ids.indexOf(id);
            if (at < 0)
                return false;
            m_ids.remove(at);
        }
        --m_left;
        return true;
    }

private:
    static constexpr qsizetype few = 8;
    QStringList m_ids; // distinct
    QSet<QString> m_set;
    qsizetype m_left = 0;
};

} // namespace

bool SidebarModel::patchMeetings()
{
    MeetingStore *library = store();
    if (!library || !m_patchable || m_rebuildQueued || m_awaitingRows || !view()->searchText().isEmpty())
        return false;
    // Every list the store published since came with its row changes: when they reorder nothing,
    // each meeting kept keeps its place, those they name as changed are touched where they show,
    // and the few that went or came are taken out or put in among their neighbours.
    const QList<Meeting> &meetings = library->meetings();
    const RowChanges &changes = m_pendingRows;
    constexpr qsizetype fewMoved = 16;
    if (changes.reordered || changes.added.size() + changes.removed.size() > fewMoved
        || library->folders() != m_projects)
        return false;
    const QSet<QString> removed(changes.removed.cbegin(), changes.removed.cend());
    const QSet<QString> added(changes.added.cbegin(), changes.added.cend());
    if (removed.size() != changes.removed.size() || added.size() != changes.added.size() || removed.intersects(added))
        return false;
    for (const QString &id : removed)
        if (!m_placements.contains(id))
            return false;
    for (const QString &id : added)
        if (m_placements.contains(id))
            return false;
    if (meetings.size() != m_placements.size() - removed.size() + added.size())
        return false;

    const QStringList &folders = library->folders();
    const QSet<QString> listed(folders.cbegin(), folders.cend());
    const auto placeOf = [&listed](const Meeting &meeting) {
        return meeting.folderName && listed.contains(*meeting.folderName) ? *meeting.folderName : QString();
    };
    QSet<QString> edited;
    QStringList sought = changes.added;
    for (const QString &id : changes.changed)
        if (!removed.contains(id) && !added.contains(id) && !edited.contains(id)) {
            edited.insert(id);
            sought.append(id);
        }
    Wanted wanted(std::move(sought));
    QList<std::pair<qsizetype, SidebarRow>> edits;
    QList<qsizetype> arrivals; // positions in the store's list, in its order
    for (qsizetype i = 0; i < meetings.size() && !wanted.isEmpty(); ++i) {
        const Meeting &meeting = meetings.at(i);
        if (!wanted.take(meeting.id))
            continue;
        if (added.contains(meeting.id)) {
            arrivals.append(i);
            continue;
        }
        const QString project = placeOf(meeting);
        // A meeting that changes project moves, and both projects' counts change.
        if (project != m_placements.value(meeting.id))
            return false;
        edits.append({i, SidebarRow()});
    }
    if (!wanted.isEmpty())
        return false;
    QList<SidebarRow> sections = sectionRows();
    for (qsizetype i = 0; i < sections.size(); ++i)
        if (i >= m_rows.size() || m_rows.at(i).key != sections.at(i).key)
            return false;
    m_refreshQueued = false;

    for (const QString &id : changes.removed) {
        const QString project = m_placements.take(id);
        const int row = rowOf(meetingKey(id));
        if (row >= 0)
            removeRowAt(row);
        recountPlace(project, -1);
    }
    for (const qsizetype i : std::as_const(arrivals)) {
        const Meeting &meeting = meetings.at(i);
        const QString project = placeOf(meeting);
        m_placements.insert(meeting.id, project);
        recountPlace(project, +1);
        const int header = rowOf(project.isEmpty() ? QStringLiteral("root") : projectKey(project));
        if (header < 0 || (!project.isEmpty() && !m_rows.at(header).expanded))
            continue; // under a collapsed or hidden project
        // After the one before it in the store's list listed in the same place, or first there.
        qsizetype at = header + 1;
        for (qsizetype j = i - 1; j >= 0; --j) {
            const Meeting &before = meetings.at(j);
            const bool samePlace
                = project.isEmpty() ? placeOf(before).isEmpty() : before.folderName && *before.folderName == project;
            if (samePlace) {
                const int row = rowOf(meetingKey(before.id));
                if (row >= 0)
                    at = row + 1;
                break;
            }
        }
        insertRowAt(at, meetingRow(meeting, project, QString()));
    }

    // The edits, where their rows stand now.
    for (auto &[i, next] : edits) {
        const Meeting &meeting = meetings.at(i);
        const int row = rowOf(meetingKey(meeting.id));
        i = row;
        if (row >= 0)
            next = meetingRow(meeting, placeOf(meeting), QString());
    }
    edits.removeIf([this](const auto &edit) { return edit.first < 0 || edit.second == m_rows.at(edit.first); });
    // The badges count meetings too.
    for (qsizetype i = 0; i < sections.size(); ++i)
        if (!(m_rows.at(i) == sections.at(i)))
            edits.append({i, std::move(sections[i])});
    // No meeting left at all: the hint says so.
    const int hint = rowOf(QStringLiteral("hint"));
    if (hint >= 0 && m_rows.at(hint).libraryEmpty != meetings.isEmpty()) {
        SidebarRow next = m_rows.at(hint);
        next.libraryEmpty = meetings.isEmpty();
        edits.append({hint, std::move(next)});
    }

    std::sort(edits.begin(), edits.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype k = 0; k < edits.size();) {
        qsizetype end = k + 1;
        while (end < edits.size() && edits.at(end).first == edits.at(end - 1).first + 1)
            ++end;
        for (qsizetype j = k; j < end; ++j)
            m_rows[edits.at(j).first] = std::move(edits[j].second);
        Q_EMIT dataChanged(index(int(edits.at(k).first)), index(int(edits.at(end - 1).first)));
        k = end;
    }
    m_pendingRows = {};
    updateListState();
    return true;
}

void SidebarModel::recountPlace(const QString &project, int by)
{
    if (project.isEmpty()) {
        // Outside any project the meetings follow "Registrazioni" to the end; the hint stands
        // there while there is none.
        const int root = rowOf(QStringLiteral("root"));
        if (root < 0)
            return;
        const int hint = rowOf(QStringLiteral("hint"));
        if (by > 0 && hint >= 0) {
            removeRowAt(hint);
        } else if (by < 0 && hint < 0 && root == m_rows.size() - 1) {
            SidebarRow row;
            row.kind = SidebarRow::Kind::rootHint;
            row.key = QStringLiteral("hint");
            row.libraryEmpty = store()->meetings().isEmpty();
            insertRowAt(root + 1, std::move(row));
        }
        return;
    }
    const int header = rowOf(projectKey(project));
    if (header < 0)
        return; // past the projects shown
    const int before = m_rows.at(header).count;
    const int after = before + by;
    m_rows[header].count = after;
    Q_EMIT dataChanged(index(header), index(header), {CountRole});
    if (!m_rows.at(header).expanded)
        return;
    const QString empty = QStringLiteral("empty:") + project;
    if (before == 0 && after > 0) {
        const int at = rowOf(empty);
        if (at >= 0)
            removeRowAt(at);
    } else if (before > 0 && after == 0) {
        SidebarRow none;
        none.kind = SidebarRow::Kind::emptyProject;
        none.key = empty;
        none.project = project;
        insertRowAt(header + 1, std::move(none));
    }
}

void SidebarModel::removeRowAt(qsizetype row)
{
    beginRemoveRows({}, int(row), int(row));
    m_index.removeAt(m_rows.at(row).key, row);
    ListEdits::removeAt(m_rows, row, 1);
    endRemoveRows();
}

void SidebarModel::insertRowAt(qsizetype row, SidebarRow value)
{
    beginInsertRows({}, int(row), int(row));
    m_index.insertAt(value.key, row);
    ListEdits::insertAt(m_rows, row, 1, SidebarRow());
    m_rows[row] = std::move(value);
    endInsertRows();
}

void SidebarModel::updateListState()
{
    MeetingStore *library = store();
    const QStringList projects = library ? library->folders() : QStringList();
    if (projects != m_projects) {
        m_projects = projects;
        Q_EMIT projectsChanged();
    }
    const bool any = library && !library->meetings().isEmpty();
    if (any != m_hasMeetings) {
        m_hasMeetings = any;
        Q_EMIT hasMeetingsChanged();
    }
    m_search->follow();
}

SidebarModel::BuiltRows SidebarModel::buildRows() const
{
    if (!store())
        return {};
    // Any text counts, spaces too: the store then finds nothing and says so.
    if (view()->searchText().isEmpty())
        return navigationRows(navigationInputs());
    BuiltRows built;
    built.rows = searchRows();
    built.index = indexOf(built.rows);
    return built;
}

QList<SidebarRow> SidebarModel::searchRows() const
{
    QList<SidebarRow> rows;
    SidebarRow header;
    header.kind = SidebarRow::Kind::resultsHeader;
    header.key = QStringLiteral("results");
    rows.append(header);

    QSet<QString> seen;
    for (const MeetingStore::SearchResult &result : m_search->hits()) {
        if (seen.contains(result.meeting.id))
            continue;
        seen.insert(result.meeting.id);
        rows.append(meetingRow(result.meeting, QString(), result.snippet));
    }
    if (seen.isEmpty()) {
        SidebarRow none;
        none.kind = SidebarRow::Kind::noResults;
        none.key = QStringLiteral("noresults");
        rows.append(none);
    }
    return rows;
}

QList<SidebarRow> SidebarModel::sectionRows() const
{
    QList<SidebarRow> rows;
    rows.reserve(qsizetype(kSections.size()));
    for (const SectionSpec &spec : kSections) {
        SidebarRow row;
        row.kind = SidebarRow::Kind::section;
        row.key = sectionKey(spec.kind);
        row.section = spec.kind;
        row.title = QString::fromLatin1(spec.title);
        row.symbol = QString::fromLatin1(spec.symbol);
        switch (spec.kind) {
        case Selection::Kind::taccuino:
            row.count = m_counts.taccuino;
            break;
        case Selection::Kind::actions:
            row.count = m_counts.openActions;
            break;
        case Selection::Kind::decisions:
            row.count = m_counts.decisions;
            break;
        case Selection::Kind::people:
            row.count = m_counts.people;
            break;
        case Selection::Kind::shared:
            row.count = m_counts.shared;
            break;
        case Selection::Kind::trash:
            row.count = m_counts.trash;
            break;
        default:
            break;
        }
        rows.append(row);
    }
    return rows;
}

SidebarModel::NavigationInputs SidebarModel::navigationInputs() const
{
    const MeetingStore &library = *store();
    NavigationInputs in;
    in.meetings = library.meetings();
    in.folders = library.folders();
    in.colors = library.folderColors();
    in.sections = sectionRows();
    in.showAll = view()->showAllFolders();
    in.expanded.reserve(in.folders.size());
    for (const QString &name : std::as_const(in.folders))
        in.expanded.append(view()->isExpanded(name));
    return in;
}

SidebarModel::BuiltRows SidebarModel::navigationRows(const NavigationInputs &in, bool placementsLater)
{
    const QList<Meeting> &meetings = in.meetings;
    const QStringList &folders = in.folders;
    // A long list is worked through side by side: most of its cost is reading ids and names that
    // lie all over the heap, a miss or two per meeting.
    const bool parallel = meetings.size() > rowsPerThread() && !ReadingPool::isCurrent();

    // Each meeting's project as its position among the listed ones; -1 for none, or one no
    // longer listed: those are the loose ones.
    QHash<QString, qint32> position;
    position.reserve(folders.size());
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        position.insert(folders.at(i), qint32(i)); // a name listed twice keeps its first place
    std::vector<qint32> projectOf(size_t(meetings.size()));
    forEachChunk(meetings.size(), rowsPerThread(), parallel, [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const Meeting &meeting = meetings.at(i);
            projectOf[size_t(i)] = meeting.folderName ? position.value(*meeting.folderName, -1) : -1;
        }
    });

    // Where each meeting is listed, by id: the longest single step. When the rows' index finds
    // no key twice, no id is listed twice, and the placements can follow the rows. Otherwise
    // the first of an id wins, as everywhere in the store, and the rows are laid again without
    // the others.
    BuiltRows built = layRows(in, projectOf, nullptr, parallel);
    const bool distinct = built.index.size() == built.rows.size();
    if (distinct && placementsLater) {
        built.placementsFollow = true;
        built.projectOf = std::move(projectOf);
        return built;
    }
    if (distinct) {
        built.placements = placementsOf(in, projectOf);
        if (built.placements)
            return built;
    }
    std::vector<char> repeated(size_t(meetings.size()), 0);
    QSet<QString> seen;
    seen.reserve(meetings.size());
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        const qsizetype before = seen.size();
        seen.insert(meetings.at(i).id);
        repeated[size_t(i)] = seen.size() == before ? 1 : 0;
    }
    return layRows(in, projectOf, &repeated, parallel);
}

std::optional<QHash<QString, QString>> SidebarModel::placementsOf(const NavigationInputs &in,
    const std::vector<qint32> &projectOf)
{
    QHash<QString, QString> shownUnder;
    shownUnder.reserve(in.meetings.size());
    for (qsizetype i = 0; i < in.meetings.size(); ++i) {
        const qsizetype before = shownUnder.size();
        QString &project = shownUnder[in.meetings.at(i).id];
        if (shownUnder.size() == before)
            return std::nullopt; // an id listed twice
        const qint32 at = projectOf[size_t(i)];
        if (at >= 0)
            project = in.folders.at(at);
    }
    return shownUnder;
}

SidebarModel::NavigationForTests SidebarModel::navigationForTests(
    const QList<Meeting> &meetings, const QStringList &projects, bool asTheWorker, const QList<bool> &expanded)
{
    NavigationInputs in;
    in.meetings = meetings;
    in.folders = projects;
    in.expanded = expanded.isEmpty() ? QList<bool>(projects.size(), true) : expanded;
    in.showAll = true;
    if (!asTheWorker) {
        BuiltRows built = navigationRows(in);
        return {std::move(built.rows), std::move(built.placements), 1};
    }
    NavigationForTests out;
    buildNavigation(
        in,
        [&out](BuiltRows built) {
            out.rows = std::move(built.rows);
            out.placements = std::move(built.placements);
            ++out.shown;
        },
        [&out](QHash<QString, QString> placements) { out.placements = std::move(placements); });
    return out;
}

SidebarModel::BuiltRows SidebarModel::layRows(
    const NavigationInputs &in, const std::vector<qint32> &projectOf, const std::vector<char> *repeated, bool parallel)
{
    const QList<Meeting> &meetings = in.meetings;
    const QStringList &folders = in.folders;
    BuiltRows built;

    // The meetings of each project, and the loose ones, each in the store's order.
    std::vector<QList<qsizetype>> byProject(size_t(folders.size()));
    QList<qsizetype> loose;
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        if (repeated && (*repeated)[size_t(i)])
            continue;
        const qint32 at = projectOf[size_t(i)];
        if (at >= 0)
            byProject[size_t(at)].append(i);
        else
            loose.append(i);
    }

    QList<SidebarRow> &rows = built.rows;
    rows.reserve(meetings.size() + folders.size() + 16);
    // The meetings' rows are placed first and made afterwards, side by side over a long list.
    struct MeetingPlace {
        qsizetype row;
        qsizetype meeting;
        const QString *project;
    };
    std::vector<MeetingPlace> meetingRows;
    meetingRows.reserve(size_t(meetings.size()));
    const QString noProject;
    // The positions of the rows other than meetings, which are made as they are placed.
    QList<qsizetype> others;
    const auto put = [&rows, &others](SidebarRow row) {
        others.append(rows.size());
        rows.append(std::move(row));
    };
    for (const SidebarRow &section : in.sections)
        put(section);
    SidebarRow divider;
    divider.kind = SidebarRow::Kind::divider;
    divider.key = QStringLiteral("divider");
    put(std::move(divider));

    const qsizetype n = folders.size();
    const bool many = n >= manyProjects;
    const qsizetype shown = many && !in.showAll ? collapsedProjects : n;
    QSet<QString> seenProjects;
    for (qsizetype position = 0; position < shown; ++position) {
        const QString &name = folders.at(position);
        if (seenProjects.contains(name))
            continue;
        seenProjects.insert(name);
        // The first place of a name listed twice, where its meetings were put.
        const QList<qsizetype> &members = byProject[size_t(position)];
        SidebarRow header;
        header.kind = SidebarRow::Kind::project;
        header.key = projectKey(name);
        header.title = name;
        header.project = name;
        header.count = int(members.size());
        const QString color = in.colors.value(name);
        header.colorName = folderColorFromRaw(color) ? color : QString();
        header.canMoveUp = position > 0;
        header.canMoveDown = position < n - 1;
        header.canSort = n >= 2;
        header.expanded = in.expanded.value(position);
        const bool expanded = header.expanded;
        put(std::move(header));
        if (!expanded)
            continue;
        if (members.isEmpty()) {
            SidebarRow empty;
            empty.kind = SidebarRow::Kind::emptyProject;
            empty.key = QStringLiteral("empty:") + name;
            empty.project = name;
            put(std::move(empty));
        }
        for (qsizetype k = 0; k < members.size(); ++k)
            meetingRows.push_back({rows.size() + k, members.at(k), &name});
        rows.resize(rows.size() + members.size());
    }
    if (many) {
        SidebarRow more;
        more.kind = SidebarRow::Kind::moreProjects;
        more.key = QStringLiteral("more");
        more.count = int(n - collapsedProjects);
        more.expanded = in.showAll;
        put(std::move(more));
    }

    SidebarRow root;
    root.kind = SidebarRow::Kind::rootHeader;
    root.key = QStringLiteral("root");
    put(std::move(root));
    for (qsizetype k = 0; k < loose.size(); ++k)
        meetingRows.push_back({rows.size() + k, loose.at(k), &noProject});
    rows.resize(rows.size() + loose.size());
    if (loose.isEmpty()) {
        SidebarRow hint;
        hint.kind = SidebarRow::Kind::rootHint;
        hint.key = QStringLiteral("hint");
        hint.libraryEmpty = meetings.isEmpty();
        put(std::move(hint));
    }

    // The index of the rows by key is made beside the meetings' rows, from keys of its own
    // that the rows then share. The keys are made side by side first: each reads an id that
    // lies anywhere on the heap, which is most of the index's time when one thread does it.
    const auto count = qsizetype(meetingRows.size());
    std::vector<QString> keys(meetingRows.size());
    forEachChunk(count, rowsPerThread(), parallel, [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            keys[size_t(k)] = meetingKey(meetings.at(meetingRows[size_t(k)].meeting).id);
    });
    const auto index = [&] {
        QHash<QString, qsizetype> byKey;
        byKey.reserve(rows.size());
        for (const qsizetype at : std::as_const(others))
            byKey.insert(rows.at(at).key, at);
        for (size_t k = 0; k < meetingRows.size(); ++k)
            byKey.insert(keys[k], meetingRows[k].row);
        built.index = std::move(byKey);
    };
    QFuture<void> indexing;
    if (parallel && count > rowsPerThread())
        indexing = QtConcurrent::run(&ReadingPool::shared(), index);
    else
        index();
    SidebarRow *const out = rows.data();
    forEachChunk(count, rowsPerThread(), parallel, [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            const MeetingPlace &place = meetingRows[size_t(k)];
            out[place.row] = meetingRow(meetings.at(place.meeting), *place.project, QString(), QString());
        }
    });
    indexing.waitForFinished();
    forEachChunk(count, rowsPerThread(), parallel, [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            out[meetingRows[size_t(k)].row].key = std::move(keys[size_t(k)]);
    });
    return built;
}

QHash<QString, qsizetype> SidebarModel::indexOf(const QList<SidebarRow> &rows)
{
    QHash<QString, qsizetype> index;
    index.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        index.insert(rows.at(i).key, i);
    return index;
}

void SidebarModel::apply(QList<SidebarRow> next, QHash<QString, qsizetype> nextIndex)
{
    if (applyWindow(next)) {
        // The rows not taken still hold their texts, and the old index its keys: a long list
        // takes a while to free.
        ShiftedPositions old = std::move(m_index);
        m_index.reset(std::move(nextIndex));
        dispose(std::make_shared<std::pair<QList<SidebarRow>, ShiftedPositions>>(std::move(next), std::move(old)));
        return;
    }
    const QHash<QString, qsizetype> &wanted = nextIndex;

    // Most of a long list going or coming at once (a search begun or ended over the navigation
    // list): the rows are replaced whole, which costs the view only the rows in sight, where
    // taking out or putting in the runs between the kept ones moves the long list once per run.
    // When no key is listed twice, the rows kept are the keys both lists hold, counted over the
    // shorter list (a few hundred hits against the whole navigation list). Otherwise every row is
    // read, through a const view: the rows may share their data with the navigation list kept
    // while searching, and a non-const pass would copy them all.
    qsizetype kept = 0;
    if (m_index.size() == m_rows.size() && wanted.size() <= m_index.size()) {
        for (auto key = wanted.keyBegin(); key != wanted.keyEnd(); ++key)
            kept += m_index.contains(*key) ? 1 : 0;
    } else {
        kept = std::ranges::count_if(std::as_const(m_rows),
            [&wanted](const SidebarRow &row) { return wanted.contains(row.key); });
    }
    const bool mostGo = m_rows.size() - kept > wholeReplacement && kept < m_rows.size() / 2;
    const bool mostCome = next.size() - kept > wholeReplacement && kept < next.size() / 2;
    if (mostGo || mostCome) {
        auto old = std::make_shared<QList<SidebarRow>>(std::move(m_rows));
        beginResetModel();
        m_rows = std::move(next);
        endResetModel();
        m_index.reset(std::move(nextIndex));
        dispose(std::move(old));
        return;
    }

    // Rows that go, in runs, from the bottom up.
    for (qsizetype i = m_rows.size() - 1; i >= 0;) {
        if (wanted.contains(m_rows.at(i).key)) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).key))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    QSet<QString> present;
    present.reserve(m_rows.size());
    for (const SidebarRow &row : std::as_const(m_rows))
        present.insert(row.key);

    // Changed rows are announced in runs, before anything moves.
    qsizetype changedFirst = -1;
    qsizetype changedLast = -1;
    const auto flush = [&] {
        if (changedFirst >= 0)
            Q_EMIT dataChanged(index(int(changedFirst)), index(int(changedLast)));
        changedFirst = changedLast = -1;
    };

    for (qsizetype i = 0; i < next.size();) {
        const QString &key = next.at(i).key;
        if (i < m_rows.size() && m_rows.at(i).key == key) {
            if (!(m_rows.at(i) == next.at(i))) {
                m_rows[i] = std::move(next[i]);
                if (changedFirst >= 0 && changedLast == i - 1) {
                    changedLast = i;
                } else {
                    flush();
                    changedFirst = changedLast = i;
                }
            }
            ++i;
            continue;
        }
        flush();
        if (!present.contains(key)) {
            qsizetype count = 1;
            while (i + count < next.size() && !present.contains(next.at(i + count).key))
                ++count;
            beginInsertRows({}, int(i), int(i + count - 1));
            m_rows.insert(i, count, SidebarRow());
            for (qsizetype k = 0; k < count; ++k)
                m_rows[i + k] = std::move(next[i + k]);
            endInsertRows();
            i += count;
            continue;
        }
        // Further down: the whole run that follows it there as it does here comes up. Taken out
        // and put back rather than moved: Qt 6.4's delegate model can crash on a row move.
        qsizetype from = i + 1;
        while (m_rows.at(from).key != key)
            ++from;
        qsizetype length = 1;
        while (i + length < next.size() && from + length < m_rows.size()
            && m_rows.at(from + length).key == next.at(i + length).key)
            ++length;
        beginRemoveRows({}, int(from), int(from + length - 1));
        m_rows.remove(from, length);
        endRemoveRows();
        beginInsertRows({}, int(i), int(i + length - 1));
        m_rows.insert(i, length, SidebarRow());
        for (qsizetype k = 0; k < length; ++k)
            m_rows[i + k] = std::move(next[i + k]);
        endInsertRows();
        i += length;
    }
    flush();
    // The rows now hold the keys of the new list, in its order.
    m_index.reset(std::move(nextIndex));
}

bool SidebarModel::applyWindow(QList<SidebarRow> &next)
{
    // A meeting trashed or restored in a long list: the rows before and after it keep their keys,
    // and only a few in between differ. Found by walking in from both ends, with no key looked up.
    constexpr qsizetype most = 8;
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = next.size();
    if (std::abs(oldSize - newSize) > most)
        return false;
    qsizetype front = 0;
    while (front < oldSize && front < newSize && m_rows.at(front).key == next.at(front).key)
        ++front;
    qsizetype back = 0;
    while (back < oldSize - front && back < newSize - front
        && m_rows.at(oldSize - 1 - back).key == next.at(newSize - 1 - back).key)
        ++back;
    const qsizetype going = oldSize - front - back;
    const qsizetype coming = newSize - front - back;
    if (going + coming > most)
        return false;
    // A key on both sides of the window would be a row moved, which the full walk keeps.
    for (qsizetype i = front; i < front + going; ++i)
        for (qsizetype k = front; k < front + coming; ++k)
            if (m_rows.at(i).key == next.at(k).key)
                return false;

    if (going > 0) {
        beginRemoveRows({}, int(front), int(front + going - 1));
        ListEdits::removeAt(m_rows, front, going);
        endRemoveRows();
    }
    // Changed rows are announced in runs, those after the window once it is filled: each row
    // then stands where it stands in `next`.
    const auto announce = [this, &next](qsizetype from, qsizetype to) {
        qsizetype first = -1;
        for (qsizetype i = from; i <= to; ++i) {
            const bool differs = i < to && !(m_rows.at(i) == next.at(i));
            if (differs) {
                m_rows[i] = std::move(next[i]);
                if (first < 0)
                    first = i;
                continue;
            }
            if (first >= 0)
                Q_EMIT dataChanged(index(int(first)), index(int(i - 1)));
            first = -1;
        }
    };
    announce(0, front);
    if (coming > 0) {
        beginInsertRows({}, int(front), int(front + coming - 1));
        ListEdits::insertAt(m_rows, front, coming, SidebarRow());
        for (qsizetype k = 0; k < coming; ++k)
            m_rows[front + k] = std::move(next[front + k]);
        endInsertRows();
    }
    announce(front + coming, m_rows.size());
    return true;
}

void SidebarModel::changed(const QString &key, const QList<int> &roles)
{
    const int row = rowOf(key);
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), roles);
}

void SidebarModel::changedAll(SidebarRow::Kind kind, const QList<int> &roles)
{
    // One announcement for every run of rows of that kind.
    qsizetype first = -1;
    for (qsizetype i = 0; i <= m_rows.size(); ++i) {
        const bool match = i < m_rows.size() && m_rows.at(i).kind == kind;
        if (match && first < 0)
            first = i;
        if (!match && first >= 0) {
            Q_EMIT dataChanged(index(int(first)), index(int(i - 1)), roles);
            first = -1;
        }
    }
}

QString SidebarModel::keyOf(const Selection &selection)
{
    switch (selection.kind()) {
    case Selection::Kind::folder:
        return projectKey(selection.payload());
    case Selection::Kind::meeting:
        return meetingKey(selection.payload());
    default:
        return sectionKey(selection.kind());
    }
}

void SidebarModel::onSelectionChanged()
{
    const Selection now = view()->routing()->sel();
    changed(keyOf(m_lastSel), {SelectedRole});
    changed(keyOf(now), {SelectedRole});
    m_lastSel = now;
}

void SidebarModel::onDragStateChanged()
{
    const QString target = view()->dropTargetFolder();
    const QString dragging = view()->draggingFolder();
    const QList<int> roles{DropTargetRole, InsertionMarkRole};
    for (const QString &name : {m_lastDropTarget, target, m_lastDragging, dragging})
        changed(projectKey(name), roles);
    m_lastDropTarget = target;
    m_lastDragging = dragging;
}
