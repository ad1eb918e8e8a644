#pragma once

#include "Core/store/RowChanges.h"
#include "Core/store/ShiftedPositions.h"
#include "ui/window/SidebarCommands.h"
#include "ui/window/SidebarContext.h"
#include "ui/window/SidebarDrop.h"
#include "ui/window/SidebarNavigation.h"
#include "ui/window/SidebarRow.h"
#include "ui/window/SidebarSearch.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ContentViewModel;
class MeetingStore;

// The sidebar's list as one flat model: the nine sections, the divider, the project tree with
// its meetings, the show-more button, "Registrazioni" with the meetings outside any project;
// or, while the search field holds text, "Risultati" with one row per hit. It reads the
// window's state from the ContentViewModel and writes it back; every change of the library
// goes through the store, whose next publication updates the rows by their keys. Searching,
// what the rows' menus do, dragging and dropping rows, and clicks and keys on them are concerns of
// their own (`search`, `commands`, `drop`, `navigation`).
class SidebarModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/window/ContentViewModel.h")
    Q_PROPERTY(ContentViewModel *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QStringList projects READ projects NOTIFY projectsChanged)
    // What the menus of the rows and their confirmations do.
    Q_PROPERTY(SidebarCommands *commands READ commands CONSTANT)
    // Dragging rows and dropping on projects.
    Q_PROPERTY(SidebarDrop *drop READ drop CONSTANT)
    // Clicks and keys on the rows, and which projects are expanded.
    Q_PROPERTY(SidebarNavigation *navigation READ navigation CONSTANT)
    // The search field's text asked of the index, and whether the list shows results.
    Q_PROPERTY(SidebarSearch *search READ search CONSTANT)
    Q_PROPERTY(bool hasMeetings READ hasMeetings NOTIFY hasMeetingsChanged)
    // The library has not been read yet: no count and no empty list means anything.
    Q_PROPERTY(bool loading READ libraryLoading NOTIFY loadingChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        RowKeyRole,
        TitleRole,
        SymbolRole,
        CountRole,
        SelectedRole,
        ProjectRole,
        ColorNameRole,
        ExpandedRole,
        CanMoveUpRole,
        CanMoveDownRole,
        CanSortRole,
        HoveredRole,
        DropTargetRole,
        InsertionMarkRole,
        MeetingIDRole,
        DateTextRole,
        SnippetRole,
        PublishedRole,
        SelectingRole,
        TickedRole,
        LibraryEmptyRole,
        FirstRole,
    };
    Q_ENUM(Role)

    // A list shows at most this many projects while it is collapsed and holds more than `manyProjects`.
    static constexpr int collapsedProjects = 5;
    static constexpr int manyProjects = 7;
    // apply() replaces the rows whole when more than this many go (or come) and fewer than half
    // of the old (or new) rows are kept.
    static constexpr qsizetype wholeReplacement = 2000;

    explicit SidebarModel(QObject *parent = nullptr);
    ~SidebarModel() override;

    [[nodiscard]] ContentViewModel *view() const { return m_context.view(); }
    void setView(ContentViewModel *view);
    [[nodiscard]] SidebarCommands *commands() const { return m_commands; }
    [[nodiscard]] SidebarDrop *drop() const { return m_drop; }
    [[nodiscard]] SidebarNavigation *navigation() const { return m_navigation; }
    [[nodiscard]] SidebarSearch *search() const { return m_search; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<SidebarRow> &rows() const { return m_rows; }
    // The row of that key, or -1.
    [[nodiscard]] int rowOf(const QString &key) const { return int(m_index.value(key, -1)); }
    [[nodiscard]] QStringList projects() const;
    [[nodiscard]] bool hasMeetings() const { return m_hasMeetings; }
    [[nodiscard]] bool libraryLoading() const;

    // Rebuilds the rows from the store and the window's state now (a store change does it on
    // the next turn of the event loop, once for all its signals).
    void refresh();
    // Whether a navigation list is being built on the worker; libraries of at least `meetings`
    // meetings are built there (tests lower it).
    [[nodiscard]] bool building() const { return m_building; }
    void buildOffThreadFrom(qsizetype meetings) { m_offThreadFrom = meetings; }
    // How many meetings' rows one thread makes in a build; returns the one before.
    static qsizetype setRowsPerThreadForTests(qsizetype rows) { return std::exchange(s_rowsPerThread, rows); }
    // A build of `meetings` under `projects`, every project expanded unless `expanded` says: the
    // rows, where each meeting is listed while no id is listed twice, and how many times rows
    // were shown. `asTheWorker`: as the worker builds, the placements after the rows.
    struct NavigationForTests {
        QList<SidebarRow> rows;
        std::optional<QHash<QString, QString>> placements;
        int shown = 0;
    };
    [[nodiscard]] static NavigationForTests navigationForTests(const QList<Meeting> &meetings,
        const QStringList &projects,
        bool asTheWorker = false,
        const QList<bool> &expanded = {});

Q_SIGNALS:
    void viewChanged();
    void projectsChanged();
    void hasMeetingsChanged();
    void loadingChanged();

private:
    [[nodiscard]] MeetingStore *store() const;
    // `countsOnly`: what changed moves only the counts of the rows, not the rows.
    void scheduleRefresh(bool countsOnly = false);
    void recount();
    // What the navigation list is made of, copied here so that a worker can build the rows.
    struct NavigationInputs {
        QList<Meeting> meetings;
        QStringList folders;
        QMap<QString, QString> colors;
        QList<SidebarRow> sections;
        QList<bool> expanded; // by position in folders
        bool showAll = false;
    };
    struct BuiltRows {
        QList<SidebarRow> rows;
        QHash<QString, qsizetype> index;
        // The project each meeting of the store's list is listed under (empty: none), by id,
        // while no id is listed twice.
        std::optional<QHash<QString, QString>> placements;
        // The placements are left to placementsOf() over `projectOf`, each meeting's project as
        // a position among the listed ones, once the rows are on their way.
        bool placementsFollow = false;
        std::vector<qint32> projectOf;
    };
    [[nodiscard]] BuiltRows buildRows() const;
    [[nodiscard]] NavigationInputs navigationInputs() const;
    // `placementsLater`: no id is listed twice, and the placements are left to placementsOf(),
    // to be made once the rows are on their way.
    [[nodiscard]] static BuiltRows navigationRows(const NavigationInputs &in, bool placementsLater = false);
    [[nodiscard]] static std::optional<QHash<QString, QString>> placementsOf(const NavigationInputs &in,
        const std::vector<qint32> &projectOf);
    // The rows of `in`, its meetings placed by `projectOf` (a position in its projects, or -1),
    // without those marked in `repeated`; made side by side when `parallel`.
    [[nodiscard]] static BuiltRows layRows(const NavigationInputs &in,
        const std::vector<qint32> &projectOf,
        const std::vector<char> *repeated,
        bool parallel);
    [[nodiscard]] static qsizetype rowsPerThread() { return std::max<qsizetype>(s_rowsPerThread, 1); }
    [[nodiscard]] static QHash<QString, qsizetype> indexOf(const QList<SidebarRow> &rows);
    void buildOffThread();
    // The worker's build: the rows to `show`, then where each meeting is listed to `placed`; an
    // id found listed twice only then shows the rows again, laid without it.
    static void buildNavigation(const NavigationInputs &in,
        const std::function<void(BuiltRows)> &show,
        const std::function<void(QHash<QString, QString>)> &placed);
    // From the builder: shows `built` if no refresh came since `ticket`.
    void showBuilt(quint64 ticket, std::shared_ptr<BuiltRows> built);
    void finish(BuiltRows built);
    void dispose(std::shared_ptr<void> held);
    [[nodiscard]] QList<SidebarRow> sectionRows() const;
    // Follows a change of the store's list that edited meetings in place, or took a few out or
    // put a few in (a trash, a restore): touches, removes or inserts just their rows and those
    // of the headers and badges around them. False, and nothing done, when the edits move rows
    // between places or the store's list cannot be traced.
    [[nodiscard]] bool patchMeetings();
    // One row out of, or into, the list; the index follows.
    void removeRowAt(qsizetype row);
    void insertRowAt(qsizetype row, SidebarRow value);
    // Its count, and the "vuota" or hint row, as a project (empty: outside any) lost or gained
    // one meeting.
    void recountPlace(const QString &project, int by);
    // The properties that follow the rows: projects, hasMeetings, and the search's searching.
    void updateListState();
    void onMeetingsChanged();
    void onMeetingRowsChanged(const RowChanges &changes);
    [[nodiscard]] QList<SidebarRow> searchRows() const;
    void onSearchTextChanged();
    // The navigation list kept when the search began, back as it was.
    void restoreNavigation();
    // Asks the store for the hits of the search text; they come back to refresh().
    // Moves the rows to `next` by their keys: removals, moves of runs, insertions, changes.
    void apply(QList<SidebarRow> next, QHash<QString, qsizetype> nextIndex);
    // The same, when only a few rows in one place differ: true when it applied them.
    bool applyWindow(QList<SidebarRow> &next);
    void changed(const QString &key, const QList<int> &roles);
    void changedAll(SidebarRow::Kind kind, const QList<int> &roles);
    [[nodiscard]] static QString keyOf(const Selection &selection);
    void onSelectionChanged();
    void onDragStateChanged();

    // The window's state, shared read-only with the concerns below.
    SidebarContext m_context;
    SidebarCommands *m_commands = nullptr;
    SidebarDrop *m_drop = nullptr;
    SidebarNavigation *m_navigation = nullptr;
    SidebarSearch *m_search = nullptr;
    QList<SidebarRow> m_rows;
    // The row of each key; a row taken out or put in shifts the rows after it lazily.
    ShiftedPositions m_index;
    bool m_refreshQueued = false;
    bool m_countsOnly = true; // every change since the last refresh moved only counts
    // The navigation list of a large library is built on a thread of its own; a refresh meanwhile
    // drops what it is building.
    std::unique_ptr<QThreadPool> m_builder;
    quint64 m_buildTicket = 0;
    bool m_building = false;
    // The rows shown are of the build `m_placeTicket`, whose placements are still being made; a
    // refresh meanwhile waits for them (`m_refreshWaits`) rather than building the list again.
    bool m_placing = false;
    quint64 m_placeTicket = 0;
    bool m_refreshWaits = false;
    qsizetype m_offThreadFrom = wholeReplacement;
    static inline qsizetype s_rowsPerThread = 2048;

    // What a queued refresh needs to patch rows instead of rebuilding them: the project each
    // meeting is listed under, by id, as the rows show it, and the row changes the store
    // reported since. No copy of the store's list is kept: it would outlive the store's own.
    bool m_patchable = false;
    bool m_rebuildQueued = false; // a change no patch follows
    bool m_awaitingRows = false; // a whole-list signal not yet paired with its row changes
    QHash<QString, QString> m_placements;
    RowChanges m_pendingRows;
    bool m_hasMeetings = false;
    // The navigation list as the search found it (a long one only), while nothing changed it.
    QList<SidebarRow> m_navRows;
    ShiftedPositions m_navIndex;
    QHash<QString, QString> m_navPlacements;
    bool m_navPatchable = false;
    bool m_navKept = false;
    // The kept list's placements are still being made, by the build `m_navPlaceTicket`.
    bool m_navPlacing = false;
    quint64 m_navPlaceTicket = 0;
    QStringList m_projects;

    // Badges: counted when the store publishes what they count.
    struct Counts {
        int taccuino = 0;
        int openActions = 0;
        int decisions = 0;
        int people = 0;
        int shared = 0;
        int trash = 0;
    };
    Counts m_counts;
    bool m_peopleDirty = true;
    bool m_sharedDirty = true;
    quint64 m_ownersRevision = 0; // of the store's owners, when the people were counted

    // The last values seen, to update only the rows they touch.
    Selection m_lastSel;
    QString m_lastHovered;
    QString m_lastDropTarget;
    QString m_lastDragging;
};
