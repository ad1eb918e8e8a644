/*
 * Derives a small record of flags and sort values for each action of the store, at the same index
 * as in the store's list, and from those records the counts and the grouped rows that m_rows
 * shows. Long lists are derived on a worker from copies; the result is taken only if the
 * generation in m_latest has not moved since the work began. A small change of the store is
 * patched into the records, the counts and the rows; anything else derives them again. m_facts,
 * m_runs and the positions in m_rows must describe the same state of the store's list.
 */
#include "ui/actions/ActionsViewModel.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "ui/actions/ActionGrouping.h"
#include "ui/actions/ActionsAhead.h"
#include "ui/actions/ActionsOpening.h"
#include "ui/actions/OffThread.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ShortDate.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

ActionsViewModel::ActionsViewModel(QObject *parent)
    : ActionsViewModel(nullptr, nullptr, parent)
{
}

ActionsViewModel::ActionsViewModel(MeetingStore *store, const ProfileView *profile, QObject *parent)
    : QObject(parent)
    , m_store(store ? store : &MeetingStore::shared())
    , m_profile(profile)
{
    // m_mineOwners remembers answers given under the old name or aliases, so it is emptied before
    // the owners are matched again.
    const auto anew = [this] {
        m_mineOwners.clear();
        rebuildOffThread();
    };
    if (!m_profile) {
        UserProfile &shared = UserProfile::shared();
        m_profile = &shared;
        connect(&shared, &UserProfile::nameChanged, this, anew);
        connect(&shared, &UserProfile::aliasesChanged, this, anew);
    }
    // The rows read actions and picks through these two, so both are set before the rebuild below
    // can put positions in the list.
    m_rows.setStore(m_store);
    m_rows.setSelected([this](const QString &id) { return m_selected.contains(id); });
    connect(m_store, &MeetingStore::actionRowsChanged, this, &ActionsViewModel::onActionRows);
    // A rebuild with no row changed still moves the buckets when the day has turned.
    connect(m_store, &MeetingStore::actionsChanged, this, [this] {
        if (Clock::shared().now().toLocalTime().date() != m_day)
            regroup();
    });
    connect(m_store, &MeetingStore::folderColorsChanged, this, [this] {
        m_rows.refreshAll({ActionsListModel::FolderColorRole});
    });
    rebuildOffThread();
}

QString ActionsViewModel::quickLabel(QuickFilter quick, int mineCount)
{
    switch (quick) {
    case QuickFilter::all:
        return tr("Tutte");
    case QuickFilter::mine:
        return tr("Le mie (%1)").arg(mineCount);
    case QuickFilter::noOwner:
        return tr("Senza responsabile");
    case QuickFilter::noDue:
        return tr("Senza scadenza");
    }
    return QString();
}

// An empty optional equals no state, so it falls through both comparisons and gets the same label
// as ActionState::none.
QString ActionsViewModel::stateLabel(std::optional<ActionState> state)
{
    if (state == ActionState::waiting)
        return tr("In attesa");
    if (state == ActionState::delegated)
        return tr("Delegata");
    return tr("Tutte");
}

namespace {

// Lists this long are derived on a worker; shorter ones at once.
qsizetype s_offThreadFrom = 4096;
// The rows a first look at a long list shows: a window's height of them and the list's cache.
constexpr qsizetype kFirstRows = 48;

// Runs the work on a worker, or here when it is short.
template <typename Work, typename Done> void runFor(QObject *context, bool worker, Work work, Done done)
{
    // Without a worker `done` has run by the time this returns. Callers therefore set their
    // pending flags before the call; set after it, they would stay up with nothing left to lower
    // them.
    if (worker)
        offThread(context, std::move(work), std::move(done));
    else
        done(work());
}

} // namespace

// What build() derives from the list alone. Whether an action is the user's is still open here:
// takeFacts() settles it from `owners` and `ownersOf`, then moves the rest into the view model.
struct ActionsViewModel::Built {
    std::vector<Facts> facts;
    // The slot in `owners` of each open action's owners; done ones have none.
    std::vector<quint32> ownersOf;
    QList<QStringList> owners;
    Projects projects;
    MeetingRuns<ActionItem> runs;
    // Set when the work stopped early: the other fields are then partial and must not be taken.
    bool stale = false;
};

// Groups along with the view they were made for, so that the receiver can tell whether the filters
// or the day have changed since.
struct ActionsViewModel::Grouped {
    View view;
    std::vector<ActionsListModel::Shown> groups;
    int filtered = 0;
    bool stale = false;
};

namespace {
// Keeps `ownersOf` as long as `facts` when an action needs no owner look-up. It must be tested
// before the value is used as an index.
constexpr quint32 kNoOwners = std::numeric_limits<quint32>::max();
}

qsizetype ActionsViewModel::setOffThreadFromForTests(qsizetype actions)
{
    // Returns the threshold that was in force, so that a test can put it back.
    return std::exchange(s_offThreadFrom, actions);
}

ActionsViewModel::~ActionsViewModel()
{
    // A worker still at work stops at its next look.
    ++*m_latest;
}

// The profile is asked once for each owner text and the answer kept in m_mineOwners. One matching
// owner is enough, and an action without owners is nobody's.
bool ActionsViewModel::isMine(const QStringList &owners)
{
    for (const QString &owner : owners) {
        auto found = m_mineOwners.constFind(owner);
        if (found == m_mineOwners.cend())
            found = m_mineOwners.insert(owner, m_profile->matchesMe(owner));
        if (*found)
            return true;
    }
    return false;
}

// Gives the index in `keys` of the action's project, adding the key at its first appearance. Keys
// are only appended, so a slot already stored in a Facts keeps its meaning.
quint16 ActionsViewModel::Projects::slotOf(const ActionItem &item)
{
    // The actions of one meeting share its project's text: each text is trimmed once, and the
    // text of the action before (held, so that its data stays its own) needs no look-up.
    static const QString none;
    const QString &text = item.folderName ? *item.folderName : none;
    // Same data pointer and same length mean the same text, without comparing characters. This
    // holds because lastText shares the data and keeps it from being freed and its address reused.
    if (lastSlot && text.constData() == lastText.constData() && text.size() == lastText.size())
        return *lastSlot;
    auto slot = ofText.constFind(text);
    if (slot == ofText.cend()) {
        const QString key = ActionGrouping::projectKey(item);
        // Different texts can give the same key; they then share one slot, and so one group on the
        // page.
        qsizetype index = keys.indexOf(key);
        if (index < 0) {
            index = keys.size();
            keys.append(key);
        }
        slot = ofText.insert(text, quint16(index));
    }
    lastText = text;
    lastSlot = *slot;
    return *slot;
}

// Derives what needs neither the profile nor the view model, so a worker can call it with a
// Projects of its own. The mine flag is left to factsOf() and takeFacts().
ActionsViewModel::Facts ActionsViewModel::plainFacts(const ActionItem &item, Projects &projects)
{
    Facts facts;
    const ActionItem::Keys keys = item.sortKeys();
    facts.due = keys.dueMSecs;
    facts.meeting = keys.meetingMSecs;
    facts.dueDay = keys.dueDay;
    // Tells real facts from the blank ones patch() makes for rows still to be placed; count() and
    // isShown() skip facts without it.
    facts.flags = Flag::counted;
    // At most one of done, waiting and delegated is set: a done action loses its state here and so
    // does not enter the state count.
    if (item.done) {
        facts.flags |= Flag::done;
    } else if (item.state == ActionState::waiting) {
        facts.flags |= Flag::waiting;
    } else if (item.state == ActionState::delegated) {
        facts.flags |= Flag::delegated;
    }
    if (item.owners.isEmpty())
        facts.flags |= Flag::noOwner;
    if (!item.due.isValid())
        facts.flags |= Flag::noDue;
    facts.project = projects.slotOf(item);
    return facts;
}

ActionsViewModel::Facts ActionsViewModel::factsOf(const ActionItem &item)
{
    Facts facts = plainFacts(item, m_projects);
    if (!item.done && isMine(item.owners))
        facts.flags |= Flag::mine;
    return facts;
}

// The completed list wins over the grouping: with both flags on, the layout is the single
// completed group.
ActionsListModel::Layout ActionsViewModel::View::layout() const
{
    using Layout = ActionsListModel::Layout;
    return showDone ? Layout::completed : (byProject ? Layout::projects : Layout::buckets);
}

// An open action must satisfy both the state filter and the quick filter. A done one fails at
// once, so the filtered count concerns open actions even while the completed list is shown.
bool ActionsViewModel::View::passes(quint8 flags) const
{
    if (flags & Flag::done)
        return false;
    if (stateFilter) {
        // An action with neither flag counts as ActionState::none, so a filter on that value keeps
        // the actions that carry no state.
        const ActionState state = (flags & Flag::waiting) ? ActionState::waiting
            : (flags & Flag::delegated)                   ? ActionState::delegated
                                                          : ActionState::none;
        if (state != *stateFilter)
            return false;
    }
    switch (quick) {
    case QuickFilter::all:
        return true;
    case QuickFilter::mine:
        return (flags & Flag::mine) != 0;
    case QuickFilter::noOwner:
        return (flags & Flag::noOwner) != 0;
    case QuickFilter::noDue:
        return (flags & Flag::noDue) != 0;
    }
    return true;
}

// The completed list takes all done actions, whatever the state and quick filters say.
bool ActionsViewModel::View::isShown(quint8 flags) const
{
    if (!(flags & Flag::counted))
        return false;
    return showDone ? (flags & Flag::done) != 0 : passes(flags);
}

// Both days are Julian day numbers, so their difference is in whole days. Due two days ago gives
// -2 and bucket 0; today gives bucket 1; in 6 days, bucket 2; in 7, bucket 3. The missing date is
// tested first, because dueDay then has no day to compare.
int ActionsViewModel::View::bucketOf(const Facts &facts) const
{
    if (facts.flags & Flag::noDue)
        return 4;
    const qint64 days = facts.dueDay - day.toJulianDay();
    if (days < 0)
        return 0;
    if (days == 0)
        return 1;
    return days < 7 ? 2 : 3;
}

// A copy of the filters, the grouping and the day by value: a worker can keep it while the page
// changes, and comparing it with a later one shows whether they moved.
ActionsViewModel::View ActionsViewModel::view() const
{
    return View{m_showDone, m_byProject, m_stateFilter, m_quick, m_day};
}

bool ActionsViewModel::passes(quint8 flags) const
{
    return view().passes(flags);
}

bool ActionsViewModel::isShown(quint8 flags) const
{
    return view().isShown(flags);
}

int ActionsViewModel::bucketOf(const Facts &facts) const
{
    return view().bucketOf(facts);
}

// Adds an action to the counts with sign 1 and takes it out with -1. To balance, the flags taken
// out must be those that were added, under the same filters; after a change of filter,
// m_filteredCount is replaced instead of adjusted.
void ActionsViewModel::count(quint8 flags, int sign)
{
    if (!(flags & Flag::counted))
        return;
    if (flags & Flag::done) {
        m_doneCount += sign;
        return;
    }
    m_openCount += sign;
    if (flags & Flag::mine)
        m_mineCount += sign;
    if (flags & (Flag::waiting | Flag::delegated))
        m_stateCount += sign;
    if (passes(flags))
        m_filteredCount += sign;
}

void ActionsViewModel::recount()
{
    m_openCount = m_doneCount = m_mineCount = m_stateCount = m_filteredCount = 0;
    for (const Facts &facts : m_facts)
        count(facts.flags, 1);
}

bool ActionsViewModel::worthAWorker(qsizetype actions) const
{
    return actions >= s_offThreadFrom;
}

// The check holds its own copy of the pointer and reads no member, so it can run on a worker. If
// it was made for generation 7 and another derivation starts, the counter reads 8 and the work is
// stale. Relaxed order is enough, as only the number itself is compared.
std::function<bool()> ActionsViewModel::staleCheck(quint64 generation) const
{
    return [latest = m_latest, generation] { return latest->load(std::memory_order_relaxed) != generation; };
}

std::shared_ptr<ActionsViewModel::Built> ActionsViewModel::build(const QList<ActionItem> &all,
    const std::function<bool()> &stale)
{
    auto out = std::make_shared<Built>();
    out->facts.reserve(size_t(all.size()));
    out->ownersOf.reserve(size_t(all.size()));
    QHash<QStringList, quint32> slots;
    for (qsizetype i = 0; i < all.size(); ++i) {
        // The mask is zero at 0, 4096, 8192 and so on, which keeps the atomic read out of most
        // turns of the loop while a superseded worker still stops soon.
        if ((i & 4095) == 0 && stale()) {
            out->stale = true;
            return out;
        }
        const ActionItem &item = all.at(i);
        out->facts.push_back(plainFacts(item, out->projects));
        if (item.done) {
            out->ownersOf.push_back(kNoOwners);
            continue;
        }
        // Equal owner lists share a slot, so each distinct list is matched against the profile
        // once. Actions owned by [A], [B] and [A] give two entries in `owners` and the slots 0, 1,
        // 0.
        auto slot = slots.constFind(item.owners);
        if (slot == slots.cend()) {
            slot = slots.insert(item.owners, quint32(out->owners.size()));
            out->owners.append(item.owners);
        }
        out->ownersOf.push_back(*slot);
    }
    out->runs.build(all);
    return out;
}

// Sorts the shown actions into groups and lays out their rows. It works on its arguments alone, so
// that the same code serves a worker, which passes copies, and the main thread, which passes its
// members.
std::shared_ptr<ActionsViewModel::Grouped> ActionsViewModel::group(const View &view,
    const std::vector<Facts> &facts,
    const QStringList &projectKeys,
    const std::vector<qsizetype> &runStarts,
    const QLocale &locale,
    const std::function<bool()> &stale)
{
    using Layout = ActionsListModel::Layout;
    auto out = std::make_shared<Grouped>();
    out->view = view;
    const Layout layout = view.layout();
    const ActionGrouping::Order order = view.showDone
        ? ActionGrouping::Order::completed
        : (view.byProject ? ActionGrouping::Order::meeting : ActionGrouping::Order::due);
    std::vector<ActionsListModel::Group> groups;
    std::vector<std::vector<ActionGrouping::SortKey>> keys;
    // A project's group is made when its first shown action turns up; -1 means not yet. Projects
    // with nothing to show therefore get no group.
    std::vector<qsizetype> groupOfProject(size_t(projectKeys.size()), -1);
    if (layout == Layout::buckets) {
        groups.resize(5);
        keys.resize(5);
        for (int bucket = 0; bucket < 5; ++bucket)
            groups[size_t(bucket)].bucket = bucket;
    } else if (layout == Layout::completed) {
        groups.resize(1);
        keys.resize(1);
    }
    for (size_t i = 0; i < facts.size(); ++i) {
        if ((i & 8191) == 0 && stale()) {
            out->stale = true;
            return out;
        }
        const Facts &fact = facts[i];
        // Counted apart from the rows shown: in the completed layout the rows are done actions,
        // while this number still tells how many open ones pass the filters.
        if ((fact.flags & Flag::counted) && view.passes(fact.flags))
            ++out->filtered;
        if (!view.isShown(fact.flags))
            continue;
        size_t slot = 0;
        if (layout == Layout::buckets) {
            slot = size_t(view.bucketOf(fact));
        } else if (layout == Layout::projects) {
            qsizetype &made = groupOfProject[fact.project];
            if (made < 0) {
                made = qsizetype(groups.size());
                groups.push_back(ActionsListModel::Group{0, projectKeys.at(fact.project), {}});
                keys.emplace_back();
            }
            slot = size_t(made);
        }
        keys[slot].push_back(ActionGrouping::sortKey(order, fact.due, fact.meeting, qint64(i)));
    }
    // `keys` and `groups` run in parallel up to this point. The project sort below moves the
    // groups alone, so the positions have to be copied into them first.
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<ActionGrouping::SortKey> &sorted = keys[g];
        ActionGrouping::sortKeys(sorted);
        groups[g].items.reserve(sorted.size());
        for (const ActionGrouping::SortKey &key : sorted)
            groups[g].items.push_back(qint32(key.at));
    }
    if (stale()) {
        out->stale = true;
        return out;
    }
    if (layout == Layout::projects) {
        const QCollator collator = ActionGrouping::titleCollator(locale);
        std::stable_sort(groups.begin(), groups.end(), [&collator](const auto &a, const auto &b) {
            return ActionGrouping::projectBefore(collator, a.key, b.key);
        });
    }
    // Positions of one run of the store's list are one meeting's actions.
    const auto runOf = [&runStarts](qint32 at) {
        // Gives the number of runs that start at or before the position, which needs the starts in
        // ascending order. With starts 0, 3 and 7, positions 3 and 5 both give 2, one meeting,
        // while position 2 gives 1.
        return std::upper_bound(runStarts.cbegin(), runStarts.cend(), qsizetype(at)) - runStarts.cbegin();
    };
    const auto same = [&runOf](qint32 a, qint32 b) { return runOf(a) == runOf(b); };
    out->groups.reserve(groups.size());
    for (ActionsListModel::Group &made : groups) {
        // The list takes no empty groups, and the five buckets are made above whether or not
        // anything falls in them.
        if (made.items.empty())
            continue;
        std::vector<ActionsListModel::Ref> rows = ActionsListModel::rowsOf(layout, made, same);
        // The rows are laid out before this move, since rowsOf() still needs the group's items.
        out->groups.push_back(ActionsListModel::Shown{std::move(made), std::move(rows)});
    }
    return out;
}

// Finds the top rows of the view without sorting the whole list: one pass counts each group and
// keeps the kFirstRows smallest entries in a heap. The groups carry the number of actions left
// out, so their headers can show full counts at once.
std::vector<ActionsListModel::Group> ActionsViewModel::firstRows(const View &view, int *filtered) const
{
    using Layout = ActionsListModel::Layout;
    const Layout layout = view.layout();
    const ActionGrouping::Order order = view.showDone
        ? ActionGrouping::Order::completed
        : (view.byProject ? ActionGrouping::Order::meeting : ActionGrouping::Order::due);
    // The groups' order: the buckets', the projects' by title, or the one group.
    std::vector<qint32> rankOfProject;
    std::vector<qint32> projectOfRank;
    if (layout == Layout::projects) {
        projectOfRank.resize(size_t(m_projects.keys.size()));
        std::iota(projectOfRank.begin(), projectOfRank.end(), 0);
        const QCollator collator = ActionGrouping::titleCollator();
        std::stable_sort(projectOfRank.begin(), projectOfRank.end(), [&](qint32 a, qint32 b) {
            return ActionGrouping::projectBefore(collator, m_projects.keys.at(a), m_projects.keys.at(b));
        });
        // Turns the sorted order round, from rank to project into project to rank. If
        // projectOfRank is {2, 0, 1}, project 2 gets rank 0, project 0 rank 1 and project 1 rank
        // 2.
        rankOfProject.resize(projectOfRank.size());
        for (size_t rank = 0; rank < projectOfRank.size(); ++rank)
            rankOfProject[size_t(projectOfRank[rank])] = qint32(rank);
    }
    const size_t groupCount = layout == Layout::buckets ? 5 : layout == Layout::projects ? projectOfRank.size() : 1;
    std::vector<qsizetype> totals(groupCount, 0);
    // The top rows in the list's order, the last of them on top of the heap.
    using Entry = std::pair<qint32, ActionGrouping::SortKey>;
    std::vector<Entry> top;
    top.reserve(size_t(kFirstRows) + 1);
    *filtered = 0;
    for (size_t i = 0; i < m_facts.size(); ++i) {
        const Facts &fact = m_facts[i];
        if ((fact.flags & Flag::counted) && view.passes(fact.flags))
            ++*filtered;
        if (!view.isShown(fact.flags))
            continue;
        const qint32 g = layout == Layout::buckets ? qint32(view.bucketOf(fact))
            : layout == Layout::projects           ? rankOfProject[fact.project]
                                                   : 0;
        ++totals[size_t(g)];
        // The pair compares by group first and by sort key second, which is the order of the rows
        // on the page, so the smallest entries are its top rows.
        const Entry entry{g, ActionGrouping::sortKey(order, fact.due, fact.meeting, qint64(i))};
        ActionsOpening::keepSmallest(top, entry, kFirstRows);
    }
    std::sort_heap(top.begin(), top.end());
    std::vector<ActionsListModel::Group> groups;
    for (const Entry &entry : top) {
        // `bucket` holds the group's rank for now, in the project layout too, so that a change of
        // group can be seen by comparing it with the entry.
        if (groups.empty() || groups.back().bucket != entry.first) {
            ActionsListModel::Group made;
            made.bucket = entry.first;
            if (layout == Layout::projects)
                made.key = m_projects.keys.at(projectOfRank[size_t(entry.first)]);
            // Begins at the group's full count and goes down by one for each row added below: 100
            // actions of which 48 are kept leaves 52.
            made.hidden = totals[size_t(entry.first)];
            groups.push_back(std::move(made));
        }
        groups.back().items.push_back(qint32(entry.second.at));
        --groups.back().hidden;
    }
    if (layout != Layout::buckets) {
        // The rank has served its purpose; outside the bucket layout group() leaves this field at
        // 0, and these groups should look the same.
        for (ActionsListModel::Group &made : groups)
            made.bucket = 0;
    }
    return groups;
}

std::vector<qsizetype> ActionsViewModel::runStarts() const
{
    std::vector<qsizetype> starts;
    starts.reserve(m_runs.runs().size());
    for (const auto &run : m_runs.runs())
        starts.push_back(run.start);
    return starts;
}

void ActionsViewModel::rebuild()
{
    // Whatever a worker reads now is of another list.
    ++*m_latest;
    // Lowered before regroup() is called, which would otherwise only announce and leave the
    // grouping to a worker whose result is now refused.
    m_factsPending = false;
    m_facts.clear();
    if (m_store) {
        const QList<ActionItem> &all = m_store->actions();
        m_runs.build(all);
        m_facts.reserve(size_t(all.size()));
        // m_projects is not emptied first: the slots found earlier stay valid, and a key that no
        // longer has actions simply gives no group.
        for (const ActionItem &item : all)
            m_facts.push_back(factsOf(item));
    }
    // refreshPicks() looks actions up through m_runs, so it comes after the runs are built from
    // the current list. regroup() may still hand a long list to a worker, so the rows can be
    // pending when this returns.
    recount();
    refreshPicks();
    regroup();
}

// Derives facts and groups in one go, on a worker when the list is long. Until the result arrives,
// m_factsPending makes regroup() hold back and onActionRows() start over.
void ActionsViewModel::rebuildOffThread()
{
    if (!m_store)
        return rebuild();
    const quint64 generation = ++*m_latest;
    // Set before view() is called, since the day is part of the view the groups are made for.
    m_day = Clock::shared().now().toLocalTime().date();
    // A QList copy shares its data until one side changes, so the worker reads this state of the
    // list even if the store moves on meanwhile.
    const QList<ActionItem> all = m_store->actions();
    const View wanted = view();
    const bool worker = worthAWorker(all.size());
    m_factsPending = true;
    m_groupsPending = true;
    // The rows worked out ahead suit only an empty page in its default view. In other cases the
    // rows already there stay until the new ones come.
    if (worker && m_rows.count() == 0 && wanted == View{.day = m_day})
        openingRows();
    runFor(
        this,
        worker,
        [all, wanted, locale = QLocale(DateText::localeName()), stale = staleCheck(generation)] {
            std::shared_ptr<Built> built = build(all, stale);
            std::shared_ptr<Grouped> grouped;
            // The user's actions are known only once their owners are matched, on the main thread.
            if (!built->stale && wanted.quick != QuickFilter::mine) {
                std::vector<qsizetype> starts;
                starts.reserve(built->runs.runs().size());
                for (const auto &run : built->runs.runs())
                    starts.push_back(run.start);
                grouped = group(wanted, built->facts, built->projects.keys, starts, locale, stale);
            }
            return std::pair(built, grouped);
        },
        [this, generation](const std::pair<std::shared_ptr<Built>, std::shared_ptr<Grouped>> &result) {
            // Another derivation has begun since, or the work stopped halfway: whoever raised the
            // generation looks after the page now.
            if (m_latest->load() != generation || result.first->stale)
                return;
            takeFacts(*result.first);
            // A filter changed during the work did not start a grouping of its own, because
            // regroup() only announces while facts are pending. Groups made for another view, or
            // not made at all under the "mine" filter, are therefore made here from the facts just
            // taken.
            if (result.second && !result.second->stale && result.second->view == view())
                takeGroups(*result.second);
            else
                regroup();
        });
    announce();
}

void ActionsViewModel::openingRows()
{
    // The page as it opens: the open actions in due buckets, none filtered out, worked out
    // ahead of the click over a long list.
    ActionsOpening::Rows rows = opening(*m_store).take(m_day);
    // Provisional counts, replaced by recount() when the facts arrive. The user's own actions stay
    // at 0 until then, because no owner has been matched yet.
    m_openCount = rows.open;
    m_doneCount = rows.done;
    m_stateCount = rows.withState;
    m_mineCount = 0;
    m_filteredCount = m_openCount;
    m_rows.reset(ActionsListModel::Layout::buckets, std::move(rows.groups));
}

// Both prepareOpening() and openingRows() come through here, so they ask with the same number of
// rows and the same length threshold.
ActionsAhead<ActionsOpening::Rows> &ActionsViewModel::opening(MeetingStore &store)
{
    return ActionsAhead<ActionsOpening::Rows>::of(
        store,
        [](const QList<ActionItem> &all, const QDate &day) { return ActionsOpening::compute(all, day, kFirstRows); },
        s_offThreadFrom);
}

void ActionsViewModel::prepareOpening(MeetingStore &store)
{
    (void)opening(store);
}

// Completes the worker's facts with the mine flag and makes them the current ones. Grouping is
// left to the caller, which may already hold fitting groups.
void ActionsViewModel::takeFacts(Built &built)
{
    // The user's actions: each set of owners matched once.
    std::vector<bool> mine(size_t(built.owners.size()));
    for (qsizetype i = 0; i < built.owners.size(); ++i)
        mine[size_t(i)] = isMine(built.owners.at(i));
    for (size_t i = 0; i < built.facts.size(); ++i)
        if (built.ownersOf[i] != kNoOwners && mine[built.ownersOf[i]])
            built.facts[i].flags |= Flag::mine;
    // Facts, projects and runs are replaced together: a fact's project is an index into these very
    // keys, and the runs describe the same list.
    m_facts = std::move(built.facts);
    m_projects = std::move(built.projects);
    m_runs = std::move(built.runs);
    m_factsPending = false;
    recount();
    refreshPicks();
}

void ActionsViewModel::refreshPicks()
{
    // A picked action that the store still lists with the same text is the same action: the
    // page keeps its newer form. One whose line now holds other text stays as it was picked.
    if (m_selected.isEmpty() || !m_store)
        return;
    const QList<ActionItem> &all = m_store->actions();
    // A few picks are found by their meetings; many, by one walk of the list.
    if (m_selected.size() <= 64) {
        // The look-up by id goes through m_runs, which must match the store's current list; a pick
        // that is not found is left as it is.
        for (auto found = m_selected.begin(); found != m_selected.end(); ++found) {
            const qsizetype at = m_runs.find(all, found.key());
            if (at >= 0 && all.at(at).text == found->text)
                *found = all.at(at);
        }
        return;
    }
    // An id is made only for the actions of a meeting something was picked in.
    QSet<QString> meetings;
    // Collecting the meetings first lets the walk skip the other meetings' actions on a cheap
    // test, before an id is built.
    for (const ActionItem &picked : std::as_const(m_selected))
        meetings.insert(picked.meetingID);
    for (const ActionItem &item : all) {
        if (!meetings.contains(item.meetingID))
            continue;
        auto found = m_selected.find(item.id());
        if (found != m_selected.end() && found->text == item.text)
            *found = item;
    }
}

void ActionsViewModel::regroup(Regroup how)
{
    m_day = Clock::shared().now().toLocalTime().date();
    // The facts still being read: their worker groups them for the view it finds then.
    if (m_factsPending && how != Regroup::now)
        return announce();
    // Raising the generation also retires a grouping still under way, on the synchronous path as
    // well, so an older result cannot replace the newer one.
    const quint64 generation = ++*m_latest;
    const View wanted = view();
    // Here the work runs on this thread with a check that never reports stale, so the result is
    // complete and can be taken without comparing generations.
    if (how == Regroup::now || !worthAWorker(qsizetype(m_facts.size()))) {
        std::shared_ptr<Grouped> grouped
            = group(wanted, m_facts, m_projects.keys, runStarts(), QLocale(DateText::localeName()), [] {
                  return false;
              });
        takeGroups(*grouped);
        return;
    }
    // After a change of view the old rows no longer fit, so the top ones are shown at once.
    // Regroup::again skips this: its rows have just been patched and stay up until the worker is
    // done.
    if (how == Regroup::fresh) {
        int filtered = 0;
        m_rows.reset(wanted.layout(), firstRows(wanted, &filtered));
        m_filteredCount = filtered;
    }
    m_groupsPending = true;
    // The worker gets copies of facts, keys and run starts, because patch() can change the members
    // on this thread while it reads.
    offThread(
        this,
        [facts = m_facts,
            keys = m_projects.keys,
            starts = runStarts(),
            wanted,
            locale = QLocale(DateText::localeName()),
            stale = staleCheck(generation)] { return group(wanted, facts, keys, starts, locale, stale); },
        [this, generation](const std::shared_ptr<Grouped> &grouped) {
            if (m_latest->load() == generation && !grouped->stale)
                takeGroups(*grouped);
        });
    announce();
}

// Also settles what firstRows() left provisional: the rows beyond the top ones come in, and the
// filtered count is that of this grouping.
void ActionsViewModel::takeGroups(Grouped &grouped)
{
    m_groupsPending = false;
    m_filteredCount = grouped.filtered;
    m_rows.reset(grouped.view.layout(), std::move(grouped.groups));
    announce();
}

// Brings the page up to date before returning. The order matters: over a long list rebuild() ends
// by handing the grouping to a worker, and the second step then does that grouping here.
void ActionsViewModel::finishNow()
{
    if (m_factsPending)
        rebuild();
    if (m_groupsPending)
        regroup(Regroup::now);
}

// patch() comes last in the test below, so it runs only on complete facts of the current day. It
// may refuse after m_runs has already moved on, so a refusal has to be followed by the full
// rebuild.
void ActionsViewModel::onActionRows(const RowChanges &changes)
{
    // Rows shown while the facts are read point into the list as it was: all of it again.
    if (m_factsPending || Clock::shared().now().toLocalTime().date() != m_day || !patch(changes)) {
        rebuild();
        return;
    }
    // A worker grouping the facts as they were: again, from these.
    if (m_groupsPending)
        regroup(Regroup::again);
}

// Applies a small change in place and returns false when it cannot. Each refusal comes before the
// facts, counts and rows are touched.
bool ActionsViewModel::patch(const RowChanges &changes)
{
    // Past this many rows, deriving everything again costs less than placing each.
    constexpr qsizetype limit = 64;
    if (!m_store)
        return false;
    const QList<ActionItem> &all = m_store->actions();
    if (changes.added.size() + changes.changed.size() + changes.removed.size() > limit)
        return false;
    std::vector<qint32> touched;
    if (changes.added.isEmpty() && changes.removed.isEmpty() && !changes.reordered) {
        // The same rows in the same places: only those named changed.
        if (all.size() != m_runs.total() || qsizetype(m_facts.size()) != all.size())
            return false;
        for (const QString &id : changes.changed) {
            const qsizetype at = m_runs.find(all, id);
            if (at < 0)
                return false;
            touched.push_back(qint32(at));
        }
    } else {
        // Brings the runs to the new list and yields two things: where each old position went, -1
        // if it is gone, and which new positions have to be derived.
        const auto remap = m_runs.update(all, MeetingRuns<ActionItem>::meetingsOf(changes));
        if (!remap.ok || qsizetype(remap.fresh.size()) > limit)
            return false;
        std::vector<Facts> facts(size_t(all.size()));
        // Facts that moved keep their place in the counts; those of vanished actions are taken
        // out. With `to` as {0, -1, 1}, old action 1 leaves the counts and old action 2 becomes
        // position 1. Positions nothing maps to keep blank facts until place() fills them.
        for (size_t at = 0; at < remap.to.size() && at < m_facts.size(); ++at) {
            if (remap.to[at] < 0)
                count(m_facts[at].flags, -1);
            else
                facts[size_t(remap.to[at])] = m_facts[at];
        }
        m_facts = std::move(facts);
        // The rows must hold new positions before place() runs, since it removes and inserts by
        // them.
        m_rows.remap(remap.to);
        touched = remap.fresh;
    }
    for (const qint32 at : touched) {
        place(at);
        auto picked = m_selected.find(all.at(at).id());
        if (picked != m_selected.end() && picked->text == all.at(at).text)
            *picked = all.at(at);
    }
    announce();
    return true;
}

// Derives one action again and moves it between counts and rows accordingly. Its position must
// already be one of the current list in m_facts and m_rows alike.
void ActionsViewModel::place(qint32 at)
{
    const ActionItem &item = m_store->actions().at(at);
    // Read before the facts are overwritten: the old flags tell what to take out of the counts and
    // whether a row is there to remove. For a fresh position they are blank, and both steps do
    // nothing.
    const quint8 was = m_facts[size_t(at)].flags;
    count(was, -1);
    const Facts now = factsOf(item);
    m_facts[size_t(at)] = now;
    count(now.flags, 1);
    // The row goes even when the action stays visible, because a new date or project can change
    // its group or its place in it; the insertion below finds the new one.
    if (isShown(was))
        m_rows.remove(at);
    if (!isShown(now.flags))
        return;
    const int bucket = m_rows.layout() == ActionsListModel::Layout::buckets ? bucketOf(now) : 0;
    const QString key
        = m_rows.layout() == ActionsListModel::Layout::projects ? m_projects.keys.at(now.project) : QString();
    m_rows.insert(at, bucket, key);
}

void ActionsViewModel::announce()
{
    Q_EMIT derivedChanged();
}

// This setter and the ones for grouping, state and quick filter follow one order: store the value,
// signal it, then regroup(), which reads it back through view(). An unchanged value returns early
// and costs no grouping.
void ActionsViewModel::setShowDone(bool on)
{
    if (m_showDone == on)
        return;
    m_showDone = on;
    Q_EMIT stateChanged();
    regroup();
}

void ActionsViewModel::setByProject(bool on)
{
    if (m_byProject == on)
        return;
    m_byProject = on;
    Q_EMIT stateChanged();
    regroup();
}

void ActionsViewModel::setStateFilter(std::optional<ActionState> state)
{
    if (m_stateFilter == state)
        return;
    m_stateFilter = state;
    Q_EMIT stateChanged();
    regroup();
}

// A negative number lifts the state filter; a number that matches no known state leaves the
// current filter alone.
void ActionsViewModel::setStateFilterRaw(int raw)
{
    if (raw < 0) {
        setStateFilter(std::nullopt);
        return;
    }
    const auto state = static_cast<ActionState>(raw);
    if (ActionStates::allCases().contains(state))
        setStateFilter(state);
}

void ActionsViewModel::setQuick(QuickFilter quick)
{
    if (m_quick == quick)
        return;
    m_quick = quick;
    Q_EMIT stateChanged();
    regroup();
}

void ActionsViewModel::setQuickRaw(int raw)
{
    // The range test relies on `all` being the first filter and `noDue` the last, with no gaps
    // between them. A number outside it changes nothing.
    if (raw >= int(QuickFilter::all) && raw <= int(QuickFilter::noDue))
        setQuick(static_cast<QuickFilter>(raw));
}

// Setters for flags the rows do not depend on: they signal a real change and, unlike the filters'
// setters, start no grouping.
#define NORVANE_FLAG_SETTER(name, member)                                                                              \
    void ActionsViewModel::name(bool on)                                                                               \
    {                                                                                                                  \
        if (member == on)                                                                                              \
            return;                                                                                                    \
        member = on;                                                                                                   \
        Q_EMIT stateChanged();                                                                                         \
    }
NORVANE_FLAG_SETTER(setShowNewAction, m_showNewAction)
NORVANE_FLAG_SETTER(setShowGroupMenu, m_showGroupMenu)
NORVANE_FLAG_SETTER(setShowScopeMenu, m_showScopeMenu)
NORVANE_FLAG_SETTER(setShowStateMenu, m_showStateMenu)
#undef NORVANE_FLAG_SETTER

QString ActionsViewModel::openLabel() const
{
    return tr("Da fare (%1)").arg(openCount());
}

QString ActionsViewModel::doneLabel() const
{
    return tr("Fatte (%1)").arg(doneCount());
}

QString ActionsViewModel::emptyText() const
{
    // Returns an empty text while there are rows to show. The cases go from the widest cause to
    // the narrowest, so a page without open actions says so before a filter is blamed. At the last
    // line the quick filter is `all`, which leaves the state filter as the cause.
    if (m_showDone)
        return m_doneCount == 0 ? tr("Nessuna azione completata.") : QString();
    if (m_openCount == 0)
        return tr("Nessuna azione aperta. Aggiungi caselle da spuntare nelle note (pulsante ☑︎ nella barra di "
                  "formattazione).");
    if (m_filteredCount > 0)
        return QString();
    if (m_quick == QuickFilter::mine)
        return tr("Niente in sospeso a tuo nome. Se non è vero, controlla come ti chiamano nelle note: Impostazioni → "
                  "Profilo.");
    if (m_quick != QuickFilter::all)
        return tr("Nessuna azione con questo filtro.");
    return tr("Nessuna azione con questo stato.");
}

QString ActionsViewModel::groupLabel() const
{
    return m_byProject ? tr("Progetto") : tr("Scadenza");
}

void ActionsViewModel::lookAhead()
{
    m_look.ahead(m_store);
}

void ActionsViewModel::reloadActions()
{
    m_look.drawn(m_store);
}

// The menu closes even when the choice was already in force and the setter did nothing; the two
// pick methods below do likewise.
void ActionsViewModel::pickGrouping(bool byProject)
{
    setByProject(byProject);
    setShowGroupMenu(false);
}

void ActionsViewModel::pickQuick(int quick)
{
    setQuickRaw(quick);
    setShowScopeMenu(false);
}

void ActionsViewModel::pickState(int state)
{
    setStateFilterRaw(state);
    setShowStateMenu(false);
}

QStringList ActionsViewModel::selectedIDs() const
{
    // The hash gives its keys in no fixed order; sorting makes the same picks read the same each
    // time.
    QStringList ids = m_selected.keys();
    ids.sort();
    return ids;
}

void ActionsViewModel::setConfirmDeleteSelected(bool on)
{
    if (m_confirmDeleteSelected == on)
        return;
    m_confirmDeleteSelected = on;
    Q_EMIT selectionChanged();
}

// For changes to the picks as a whole: all rows are told to read their selection again.
// toggleSelection() refreshes its one row instead.
void ActionsViewModel::refreshSelection()
{
    Q_EMIT selectionChanged();
    m_rows.refreshAll({ActionsListModel::SelectedRole});
    Q_EMIT derivedChanged();
}

void ActionsViewModel::startSelecting()
{
    m_selecting = true;
    m_selected.clear();
    refreshSelection();
}

void ActionsViewModel::endSelecting()
{
    m_selecting = false;
    m_selected.clear();
    m_confirmDeleteSelected = false;
    refreshSelection();
}

void ActionsViewModel::toggleSelection(const QString &id)
{
    if (!m_store)
        return;
    // The action is found by the meetings' runs, which come with the facts.
    if (m_factsPending)
        finishNow();
    const QList<ActionItem> &all = m_store->actions();
    const qsizetype at = m_runs.find(all, id);
    // remove() returning 0 means the action was not picked, so it is picked now. Unpicking works
    // even for an action the store no longer lists, while an unknown id cannot be picked.
    if (m_selected.remove(id) == 0) {
        if (at < 0)
            return;
        m_selected.insert(id, all.at(at));
    }
    Q_EMIT selectionChanged();
    if (at >= 0)
        m_rows.refreshPosition(qint32(at), {ActionsListModel::SelectedRole});
    Q_EMIT derivedChanged();
}

bool ActionsViewModel::allShownSelected() const
{
    // Fewer picks than rows cannot cover them: no walk over a long list while nothing is picked.
    const qsizetype shown = m_rows.shownCount();
    // With 3 rows shown and 2 picks the answer is no at once. Enough picks prove nothing yet,
    // since some may belong to actions a filter hides, so the rows are then checked one by one. An
    // empty list counts as not selected.
    if (shown == 0 || m_selected.size() < shown || !m_store)
        return false;
    const QList<ActionItem> &all = m_store->actions();
    const std::vector<qint32> positions = m_rows.shownPositions();
    return std::all_of(positions.cbegin(), positions.cend(), [&](qint32 at) {
        return m_selected.contains(all.at(at).id());
    });
}

QString ActionsViewModel::selectAllLabel() const
{
    return allShownSelected() ? tr("Deseleziona tutte") : tr("Seleziona tutte");
}

void ActionsViewModel::toggleSelectAll()
{
    // Every shown action, not only the top rows.
    finishNow();
    if (m_rows.shownCount() == 0 || !m_store)
        return;
    // Asked before the picks are emptied, as the answer depends on them. Clearing also drops picks
    // that are not shown, so afterwards the selection is either empty or exactly the shown
    // actions.
    const bool clear = allShownSelected();
    m_selected.clear();
    if (!clear) {
        const QList<ActionItem> &all = m_store->actions();
        for (const qint32 at : m_rows.shownPositions())
            m_selected.insert(all.at(at).id(), all.at(at));
    }
    refreshSelection();
}

QString ActionsViewModel::selectedCountText() const
{
    // Qt fills %n from the last argument and picks the plural form by it; the middle one only
    // distinguishes the text for translators.
    return tr("%n selezionate", "selected_count", int(m_selected.size()));
}

QString ActionsViewModel::deletePrompt() const
{
    return tr("Eliminare %n azioni?", "delete_actions_count", int(m_selected.size()));
}

void ActionsViewModel::deleteSelected()
{
    m_confirmDeleteSelected = false;
    // One deletion for all of them: the store writes each note once, off this thread, and the
    // rows leave when it publishes them.
    if (m_store)
        m_store->deleteActions(m_selected.values());
    // Comes after the deletion is handed over, because it empties m_selected, from which the list
    // of actions is taken.
    endSelecting();
}

// The request goes out only for a meeting the store lists at this moment; for another id nothing
// happens.
void ActionsViewModel::openMeeting(const QString &meetingID)
{
    if (!m_store)
        return;
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == meetingID) {
            Q_EMIT openMeetingRequested(meetingID);
            return;
        }
    }
}

void ActionsViewModel::openFolder(const QString &name)
{
    if (!name.isEmpty())
        Q_EMIT openFolderRequested(name);
}
