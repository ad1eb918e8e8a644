#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PageNotesLook.h"
#include "ui/actions/ActionsListModel.h"
#include "ui/actions/ActionsOpening.h"
#include "ui/actions/MeetingRuns.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class ProfileView;
template <typename Value> class ActionsAhead;

// The actions page: its state (all of it starts afresh with each page), the counts and texts it
// derives from the store's actions, and the flat list of rows it shows, which holds positions
// into the store's list. The rows that changed in a publication of the store are patched; the
// whole list is derived again when the layout or a filter changes, the day turns, or a change
// touches more rows than patching them is worth. Over a long list the derivation runs on a
// worker, from a copy, while the page shows the top rows found on the main thread; a newer
// request or a patch in between makes the worker's result stale, and it is asked for again.
class ActionsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ActionsListModel *rows READ rows CONSTANT)
    Q_PROPERTY(MeetingStore *store READ store CONSTANT)
    Q_PROPERTY(bool showDone READ showDone WRITE setShowDone NOTIFY stateChanged)
    Q_PROPERTY(bool byProject READ byProject WRITE setByProject NOTIFY stateChanged)
    // -1: every state; otherwise an ActionState.
    Q_PROPERTY(int stateFilter READ stateFilterRaw WRITE setStateFilterRaw NOTIFY stateChanged)
    Q_PROPERTY(int quick READ quickRaw WRITE setQuickRaw NOTIFY stateChanged)
    Q_PROPERTY(bool showNewAction READ showNewAction WRITE setShowNewAction NOTIFY stateChanged)
    Q_PROPERTY(bool showGroupMenu READ showGroupMenu WRITE setShowGroupMenu NOTIFY stateChanged)
    Q_PROPERTY(bool showScopeMenu READ showScopeMenu WRITE setShowScopeMenu NOTIFY stateChanged)
    Q_PROPERTY(bool showStateMenu READ showStateMenu WRITE setShowStateMenu NOTIFY stateChanged)
    Q_PROPERTY(bool selecting READ selecting NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedIDs READ selectedIDs NOTIFY selectionChanged)
    Q_PROPERTY(
        bool confirmDeleteSelected READ confirmDeleteSelected WRITE setConfirmDeleteSelected NOTIFY selectionChanged)
    // Derived.
    Q_PROPERTY(int openCount READ openCount NOTIFY derivedChanged)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY derivedChanged)
    Q_PROPERTY(int mineCount READ mineCount NOTIFY derivedChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY derivedChanged)
    Q_PROPERTY(bool statesInUse READ statesInUse NOTIFY derivedChanged)
    Q_PROPERTY(bool showStatePill READ showStatePill NOTIFY derivedChanged)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY derivedChanged)
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY derivedChanged)
    Q_PROPERTY(bool showSelectButton READ showSelectButton NOTIFY derivedChanged)
    Q_PROPERTY(bool showHint READ showHint NOTIFY derivedChanged)
    Q_PROPERTY(bool showFilterBar READ showFilterBar NOTIFY derivedChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY derivedChanged)
    Q_PROPERTY(QString groupLabel READ groupLabel NOTIFY derivedChanged)
    Q_PROPERTY(QString quickLabel READ quickValueLabel NOTIFY derivedChanged)
    Q_PROPERTY(QString stateLabel READ stateValueLabel NOTIFY derivedChanged)
    Q_PROPERTY(QString mineLabel READ mineLabel NOTIFY derivedChanged)
    Q_PROPERTY(bool scopeActive READ scopeActive NOTIFY derivedChanged)
    Q_PROPERTY(bool stateActive READ stateActive NOTIFY derivedChanged)
    Q_PROPERTY(bool allShownSelected READ allShownSelected NOTIFY derivedChanged)
    Q_PROPERTY(QString selectAllLabel READ selectAllLabel NOTIFY derivedChanged)
    Q_PROPERTY(QString selectedCountText READ selectedCountText NOTIFY selectionChanged)
    Q_PROPERTY(QString deletePrompt READ deletePrompt NOTIFY selectionChanged)
    // The whole list is being worked out; the rows shown are its top ones.
    Q_PROPERTY(bool busy READ busy NOTIFY derivedChanged)

public:
    enum class QuickFilter { all, mine, noOwner, noDue };
    Q_ENUM(QuickFilter)

    explicit ActionsViewModel(QObject *parent = nullptr);
    // A store and a profile of the caller's (tests); null: the shared ones.
    explicit ActionsViewModel(MeetingStore *store, const ProfileView *profile = nullptr, QObject *parent = nullptr);
    ~ActionsViewModel() override;

    [[nodiscard]] static QString quickLabel(QuickFilter quick, int mineCount);
    // Lists of at least this many actions are derived on a worker (tests move it); the size before.
    static qsizetype setOffThreadFromForTests(qsizetype actions);
    // Has the page's opening rows worked out ahead, after each change of the store's actions,
    // so that opening the page over a large library takes them at once.
    static void prepareOpening(MeetingStore &store);
    // The page's opening rows as they follow the store.
    [[nodiscard]] static ActionsAhead<ActionsOpening::Rows> &opening(MeetingStore &store);
    [[nodiscard]] static QString stateLabel(std::optional<ActionState> state);

    ActionsListModel *rows() { return &m_rows; }
    MeetingStore *store() const { return m_store; }

    bool showDone() const { return m_showDone; }
    void setShowDone(bool on);
    bool byProject() const { return m_byProject; }
    void setByProject(bool on);
    std::optional<ActionState> stateFilter() const { return m_stateFilter; }
    void setStateFilter(std::optional<ActionState> state);
    int stateFilterRaw() const { return m_stateFilter ? int(*m_stateFilter) : -1; }
    void setStateFilterRaw(int raw);
    QuickFilter quick() const { return m_quick; }
    void setQuick(QuickFilter quick);
    int quickRaw() const { return int(m_quick); }
    void setQuickRaw(int raw);
    bool showNewAction() const { return m_showNewAction; }
    void setShowNewAction(bool on);
    bool showGroupMenu() const { return m_showGroupMenu; }
    void setShowGroupMenu(bool on);
    bool showScopeMenu() const { return m_showScopeMenu; }
    void setShowScopeMenu(bool on);
    bool showStateMenu() const { return m_showStateMenu; }
    void setShowStateMenu(bool on);

    bool selecting() const { return m_selecting; }
    QStringList selectedIDs() const;
    bool isSelected(const QString &id) const { return m_selected.contains(id); }
    bool confirmDeleteSelected() const { return m_confirmDeleteSelected; }
    void setConfirmDeleteSelected(bool on);

    // The positions in the store's list of the actions shown, in the rows' order.
    std::vector<qint32> shownPositions() const { return m_rows.shownPositions(); }

    int openCount() const { return m_openCount; }
    int doneCount() const { return m_doneCount; }
    int mineCount() const { return m_mineCount; }
    int shownCount() const { return int(m_rows.shownCount()); }
    bool statesInUse() const { return m_stateCount > 0; }
    // The state pill: while some open action carries a state, and while its filter is on after
    // the last of them went, so that the filter can still be taken off.
    bool showStatePill() const { return statesInUse() || stateActive(); }
    QString openLabel() const;
    QString doneLabel() const;
    bool hasActions() const { return m_openCount > 0 || m_doneCount > 0; }
    bool showSelectButton() const { return !m_selecting && hasActions(); }
    bool showHint() const { return m_quick == QuickFilter::mine && m_mineCount == 0 && hasActions(); }
    bool showFilterBar() const { return !m_showDone && m_openCount > 0; }
    // The text of the empty page, or "" when rows are shown.
    QString emptyText() const;
    QString groupLabel() const;
    QString quickValueLabel() const { return quickLabel(m_quick, m_mineCount); }
    QString stateValueLabel() const { return stateLabel(m_stateFilter); }
    QString mineLabel() const { return quickLabel(QuickFilter::mine, m_mineCount); }
    bool scopeActive() const { return m_quick != QuickFilter::all; }
    bool stateActive() const { return m_stateFilter.has_value(); }
    bool allShownSelected() const;
    QString selectAllLabel() const;
    QString selectedCountText() const;
    QString deletePrompt() const;
    bool busy() const { return m_factsPending || m_groupsPending; }
    // Whatever a worker is working out, now (tests, and a choice that needs every row).
    void finishNow();

    // While the page is made: the look at the notes starts, where it runs off the main thread.
    Q_INVOKABLE void lookAhead();
    // The page came on screen: the store rereads the notes.
    Q_INVOKABLE void reloadActions();
    // The rows of the three pills: each sets its value, then closes its popover.
    Q_INVOKABLE void pickGrouping(bool byProject);
    Q_INVOKABLE void pickQuick(int quick);
    Q_INVOKABLE void pickState(int state);
    Q_INVOKABLE void clearQuick() { setQuick(QuickFilter::all); }
    Q_INVOKABLE void clearState() { setStateFilter(std::nullopt); }

    Q_INVOKABLE void startSelecting();
    Q_INVOKABLE void endSelecting();
    Q_INVOKABLE void toggleSelection(const QString &id);
    // Selects exactly the shown actions, or nothing when they all are.
    Q_INVOKABLE void toggleSelectAll();
    // Moves the picked actions to the trash, last line first, and ends selection mode.
    Q_INVOKABLE void deleteSelected();

    Q_INVOKABLE void openMeeting(const QString &meetingID);
    Q_INVOKABLE void openFolder(const QString &name);

Q_SIGNALS:
    void stateChanged();
    void selectionChanged();
    void derivedChanged();
    void openMeetingRequested(const QString &meetingID);
    void openFolderRequested(const QString &name);

private:
    // What the page knows of each action of the store's list, by position: all its filters,
    // groups and orders read, so that a change of filter or layout never walks the store's items.
    enum Flag : quint8 {
        counted = 1, // the position holds an action the counts include
        done = 2,
        mine = 4,
        waiting = 8,
        delegated = 16,
        noOwner = 32,
        noDue = 64,
    };
    struct Facts {
        qint64 due = 0;
        qint64 meeting = 0;
        qint32 dueDay = 0;
        quint16 project = 0; // into m_projects.keys
        quint8 flags = 0;
    };
    // The projects' keys the facts point into, and the key of each project text met.
    struct Projects {
        QStringList keys;
        QHash<QString, quint16> ofText;
        QString lastText;
        std::optional<quint16> lastSlot;

        quint16 slotOf(const ActionItem &item);
    };
    // What the rows depend on besides the facts.
    struct View {
        bool showDone = false;
        bool byProject = false;
        std::optional<ActionState> stateFilter;
        QuickFilter quick = QuickFilter::all;
        QDate day;

        friend bool operator==(const View &, const View &) = default;
        [[nodiscard]] ActionsListModel::Layout layout() const;
        [[nodiscard]] bool passes(quint8 flags) const;
        [[nodiscard]] bool isShown(quint8 flags) const;
        [[nodiscard]] int bucketOf(const Facts &facts) const;
    };
    struct Grouped;
    struct Built;

    // The facts of an action but whether it is the user's.
    [[nodiscard]] static Facts plainFacts(const ActionItem &item, Projects &projects);
    // Every action's facts, its owners' slot in `owners`, the projects and the meetings' runs.
    [[nodiscard]] static std::shared_ptr<Built> build(const QList<ActionItem> &all, const std::function<bool()> &stale);
    // The rows of a view, sorted; `runStarts` are where the meetings' runs begin.
    [[nodiscard]] static std::shared_ptr<Grouped> group(const View &view,
        const std::vector<Facts> &facts,
        const QStringList &projectKeys,
        const std::vector<qsizetype> &runStarts,
        const QLocale &locale,
        const std::function<bool()> &stale);
    // The top rows of a view at once, the groups counting the rest, and the actions the filters
    // pass.
    [[nodiscard]] std::vector<ActionsListModel::Group> firstRows(const View &view, int *filtered) const;
    // The same for the page as it opens, from the store's list, with the counts.
    void openingRows();
    [[nodiscard]] std::vector<qsizetype> runStarts() const;
    [[nodiscard]] View view() const;
    [[nodiscard]] bool worthAWorker(qsizetype actions) const;
    [[nodiscard]] std::function<bool()> staleCheck(quint64 generation) const;

    // The facts of every action again from the store's list, then the rows.
    void rebuild();
    // The facts on a worker, from a copy of the store's list.
    void rebuildOffThread();
    void takeFacts(Built &built);
    // The rows again from the facts: after a change of filter or layout, or of day (`fresh`: the
    // top rows shown at once), after a patch while a worker groups older facts (`again`: the
    // patched rows stay until it is done), or here and now.
    enum class Regroup { fresh, again, now };
    void regroup(Regroup how = Regroup::fresh);
    void takeGroups(Grouped &grouped);
    // The rows that changed in one publication of the store, else everything again.
    void onActionRows(const RowChanges &changes);
    [[nodiscard]] bool patch(const RowChanges &changes);
    [[nodiscard]] Facts factsOf(const ActionItem &item);
    // Whether an open action passes the state filter and the quick one.
    [[nodiscard]] bool passes(quint8 flags) const;
    [[nodiscard]] bool isShown(quint8 flags) const;
    [[nodiscard]] int bucketOf(const Facts &facts) const;
    void count(quint8 flags, int sign);
    void recount();
    // The action at a position, which has changed or is new, in its place or out of the rows.
    void place(qint32 at);
    bool isMine(const QStringList &owners);
    // The picked actions in their newer form, where the store still lists them.
    void refreshPicks();
    void refreshSelection();
    void announce();

    QPointer<MeetingStore> m_store;
    PageNotesLook m_look{true, false};
    const ProfileView *m_profile = nullptr;
    ActionsListModel m_rows;

    bool m_showDone = false;
    bool m_byProject = false;
    std::optional<ActionState> m_stateFilter;
    QuickFilter m_quick = QuickFilter::all;
    bool m_showNewAction = false;
    bool m_showGroupMenu = false;
    bool m_showScopeMenu = false;
    bool m_showStateMenu = false;
    bool m_selecting = false;
    // The picked actions themselves, so that a deletion hands the store what the user chose.
    QHash<QString, ActionItem> m_selected;
    bool m_confirmDeleteSelected = false;

    QDate m_day;
    MeetingRuns<ActionItem> m_runs;
    std::vector<Facts> m_facts;
    Projects m_projects;
    QHash<QString, bool> m_mineOwners;
    // The latest request to a worker: results of older ones are dropped, and their work stops.
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    bool m_factsPending = false; // the facts are being read: m_facts is not the store's list
    bool m_groupsPending = false; // the rows shown are the top ones of the view
    int m_openCount = 0;
    int m_doneCount = 0;
    int m_mineCount = 0;
    int m_stateCount = 0;
    int m_filteredCount = 0;
};
