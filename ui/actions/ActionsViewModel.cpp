#include "ui/actions/ActionsViewModel.h"

#include "Core/base/Clock.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "ui/actions/ActionGrouping.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ShortDate.h"

#include <algorithm>
#include <tuple>

ActionsViewModel::ActionsViewModel(QObject *parent)
    : ActionsViewModel(nullptr, nullptr, parent)
{
}

ActionsViewModel::ActionsViewModel(MeetingStore *store, const ProfileView *profile, QObject *parent)
    : QObject(parent)
    , m_store(store ? store : &MeetingStore::shared())
    , m_profile(profile)
{
    const auto anew = [this] {
        m_mineOwners.clear();
        rebuild();
    };
    if (!m_profile) {
        UserProfile &shared = UserProfile::shared();
        m_profile = &shared;
        connect(&shared, &UserProfile::nameChanged, this, anew);
        connect(&shared, &UserProfile::aliasesChanged, this, anew);
    }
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
    rebuild();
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

QString ActionsViewModel::stateLabel(std::optional<ActionState> state)
{
    if (state == ActionState::waiting)
        return tr("In attesa");
    if (state == ActionState::delegated)
        return tr("Delegata");
    return tr("Tutte");
}

bool ActionsViewModel::isMine(const ActionItem &item)
{
    for (const QString &owner : item.owners) {
        auto found = m_mineOwners.constFind(owner);
        if (found == m_mineOwners.cend())
            found = m_mineOwners.insert(owner, m_profile->matchesMe(owner));
        if (*found)
            return true;
    }
    return false;
}

ActionsViewModel::Facts ActionsViewModel::factsOf(const ActionItem &item)
{
    Facts facts;
    const ActionItem::Keys keys = item.sortKeys();
    facts.due = keys.dueMSecs;
    facts.meeting = keys.meetingMSecs;
    facts.dueDay = qint32(keys.dueDay);
    facts.flags = Flag::counted;
    if (item.done) {
        facts.flags |= Flag::done;
    } else {
        if (isMine(item))
            facts.flags |= Flag::mine;
        if (item.state == ActionState::waiting)
            facts.flags |= Flag::waiting;
        else if (item.state == ActionState::delegated)
            facts.flags |= Flag::delegated;
    }
    if (item.owners.isEmpty())
        facts.flags |= Flag::noOwner;
    if (!item.due)
        facts.flags |= Flag::noDue;
    // The actions of one meeting share its project's text: each text is trimmed once, and the
    // text of the action before (held, so that its data stays its own) needs no look-up.
    static const QString none;
    const QString &text = item.folderName ? *item.folderName : none;
    if (m_lastProjectSlot && text.constData() == m_lastProjectText.constData()
        && text.size() == m_lastProjectText.size()) {
        facts.project = *m_lastProjectSlot;
        return facts;
    }
    auto slot = m_projectOfText.constFind(text);
    if (slot == m_projectOfText.cend()) {
        const QString key = ActionGrouping::projectKey(item);
        qsizetype index = m_projectKeys.indexOf(key);
        if (index < 0) {
            index = m_projectKeys.size();
            m_projectKeys.append(key);
        }
        slot = m_projectOfText.insert(text, quint16(index));
    }
    facts.project = *slot;
    m_lastProjectText = text;
    m_lastProjectSlot = facts.project;
    return facts;
}

bool ActionsViewModel::passes(quint8 flags) const
{
    if (flags & Flag::done)
        return false;
    if (m_stateFilter) {
        const ActionState state = (flags & Flag::waiting) ? ActionState::waiting
            : (flags & Flag::delegated)                   ? ActionState::delegated
                                                          : ActionState::none;
        if (state != *m_stateFilter)
            return false;
    }
    switch (m_quick) {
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

bool ActionsViewModel::isShown(quint8 flags) const
{
    if (!(flags & Flag::counted))
        return false;
    return m_showDone ? (flags & Flag::done) != 0 : passes(flags);
}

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

int ActionsViewModel::bucketOf(const Facts &facts) const
{
    if (facts.flags & Flag::noDue)
        return 4;
    const qint64 days = facts.dueDay - m_day.toJulianDay();
    if (days < 0)
        return 0;
    if (days == 0)
        return 1;
    return days < 7 ? 2 : 3;
}

void ActionsViewModel::rebuild()
{
    m_openCount = m_doneCount = m_mineCount = m_stateCount = m_filteredCount = 0;
    m_facts.clear();
    if (m_store) {
        const QList<ActionItem> &all = m_store->actions();
        m_runs.build(all);
        m_facts.reserve(size_t(all.size()));
        for (const ActionItem &item : all) {
            m_facts.push_back(factsOf(item));
            count(m_facts.back().flags, 1);
        }
        // A picked action that the store still lists with the same text is the same action: the
        // page keeps its newer form. One whose line now holds other text stays as it was picked.
        if (!m_selected.isEmpty()) {
            for (const ActionItem &item : all) {
                auto found = m_selected.find(item.id);
                if (found != m_selected.end() && found->text == item.text)
                    *found = item;
            }
        }
    }
    regroup();
}

void ActionsViewModel::regroup()
{
    using Layout = ActionsListModel::Layout;
    m_day = Clock::shared().now().toLocalTime().date();
    const Layout layout = m_showDone ? Layout::completed : (m_byProject ? Layout::projects : Layout::buckets);
    const ActionGrouping::Order order = m_showDone
        ? ActionGrouping::Order::completed
        : (m_byProject ? ActionGrouping::Order::meeting : ActionGrouping::Order::due);
    std::vector<ActionsListModel::Group> groups;
    std::vector<std::vector<ActionGrouping::SortKey>> keys;
    std::vector<qsizetype> groupOfProject(size_t(m_projectKeys.size()), -1);
    if (layout == Layout::buckets) {
        groups.resize(5);
        keys.resize(5);
        for (int bucket = 0; bucket < 5; ++bucket)
            groups[size_t(bucket)].bucket = bucket;
    } else if (layout == Layout::completed) {
        groups.resize(1);
        keys.resize(1);
    }
    m_filteredCount = 0;
    for (size_t i = 0; i < m_facts.size(); ++i) {
        const Facts &facts = m_facts[i];
        if ((facts.flags & Flag::counted) && passes(facts.flags))
            ++m_filteredCount;
        if (!isShown(facts.flags))
            continue;
        size_t slot = 0;
        if (layout == Layout::buckets) {
            slot = size_t(bucketOf(facts));
        } else if (layout == Layout::projects) {
            qsizetype &group = groupOfProject[facts.project];
            if (group < 0) {
                group = qsizetype(groups.size());
                groups.push_back(ActionsListModel::Group{0, m_projectKeys.at(facts.project), {}});
                keys.emplace_back();
            }
            slot = size_t(group);
        }
        keys[slot].push_back(ActionGrouping::sortKey(order, facts.due, facts.meeting, qint64(i)));
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        std::vector<ActionGrouping::SortKey> &sorted = keys[g];
        ActionGrouping::sortKeys(sorted);
        groups[g].items.reserve(sorted.size());
        for (const ActionGrouping::SortKey &key : sorted)
            groups[g].items.push_back(qint32(key.at));
    }
    if (layout == Layout::projects) {
        const QCollator collator = ActionGrouping::titleCollator();
        std::stable_sort(groups.begin(), groups.end(), [&collator](const auto &a, const auto &b) {
            return ActionGrouping::projectBefore(collator, a.key, b.key);
        });
    }
    m_rows.reset(layout, std::move(groups));
    announce();
}

void ActionsViewModel::onActionRows(const RowChanges &changes)
{
    if (Clock::shared().now().toLocalTime().date() != m_day || !patch(changes))
        rebuild();
}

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
        const auto remap = m_runs.update(all, MeetingRuns<ActionItem>::meetingsOf(changes));
        if (!remap.ok || qsizetype(remap.fresh.size()) > limit)
            return false;
        std::vector<Facts> facts(size_t(all.size()));
        for (size_t at = 0; at < remap.to.size() && at < m_facts.size(); ++at) {
            if (remap.to[at] < 0)
                count(m_facts[at].flags, -1);
            else
                facts[size_t(remap.to[at])] = m_facts[at];
        }
        m_facts = std::move(facts);
        m_rows.remap(remap.to);
        touched = remap.fresh;
    }
    for (const qint32 at : touched) {
        place(at);
        auto picked = m_selected.find(all.at(at).id);
        if (picked != m_selected.end() && picked->text == all.at(at).text)
            *picked = all.at(at);
    }
    announce();
    return true;
}

void ActionsViewModel::place(qint32 at)
{
    const ActionItem &item = m_store->actions().at(at);
    const quint8 was = m_facts[size_t(at)].flags;
    count(was, -1);
    const Facts now = factsOf(item);
    m_facts[size_t(at)] = now;
    count(now.flags, 1);
    if (isShown(was))
        m_rows.remove(at);
    if (!isShown(now.flags))
        return;
    const int bucket = m_rows.layout() == ActionsListModel::Layout::buckets ? bucketOf(now) : 0;
    const QString key
        = m_rows.layout() == ActionsListModel::Layout::projects ? m_projectKeys.at(now.project) : QString();
    m_rows.insert(at, bucket, key);
}

void ActionsViewModel::announce()
{
    Q_EMIT derivedChanged();
}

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
    if (raw >= int(QuickFilter::all) && raw <= int(QuickFilter::noDue))
        setQuick(static_cast<QuickFilter>(raw));
}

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

void ActionsViewModel::reloadActions()
{
    if (m_store)
        m_store->reloadActions();
}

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
    const QList<ActionItem> &all = m_store->actions();
    const qsizetype at = m_runs.find(all, id);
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
    if (shown == 0 || m_selected.size() < shown || !m_store)
        return false;
    const QList<ActionItem> &all = m_store->actions();
    const std::vector<qint32> positions = m_rows.shownPositions();
    return std::all_of(positions.cbegin(), positions.cend(), [&](qint32 at) {
        return m_selected.contains(all.at(at).id);
    });
}

QString ActionsViewModel::selectAllLabel() const
{
    return allShownSelected() ? tr("Deseleziona tutte") : tr("Seleziona tutte");
}

void ActionsViewModel::toggleSelectAll()
{
    if (m_rows.shownCount() == 0 || !m_store)
        return;
    const bool clear = allShownSelected();
    m_selected.clear();
    if (!clear) {
        const QList<ActionItem> &all = m_store->actions();
        for (const qint32 at : m_rows.shownPositions())
            m_selected.insert(all.at(at).id, all.at(at));
    }
    refreshSelection();
}

QString ActionsViewModel::selectedCountText() const
{
    return tr("%n selezionate", "selected_count", int(m_selected.size()));
}

QString ActionsViewModel::deletePrompt() const
{
    return tr("Eliminare %n azioni?", "delete_actions_count", int(m_selected.size()));
}

void ActionsViewModel::deleteSelected()
{
    QList<ActionItem> picked = m_selected.values();
    m_confirmDeleteSelected = false;
    if (m_store) {
        QHash<QString, int> meetingOrder;
        const QList<Meeting> &meetings = m_store->meetings();
        for (qsizetype i = 0; i < meetings.size(); ++i)
            meetingOrder.insert(meetings.at(i).id, int(i));
        // The store's order, from the last line up: no deletion moves a line still to go.
        const auto place = [&](const ActionItem &item) {
            return std::tuple(meetingOrder.value(item.meetingID, int(meetings.size())),
                item.file == QLatin1String("mynotes.md") ? 1 : 0,
                item.line);
        };
        std::sort(picked.begin(), picked.end(), [&](const ActionItem &a, const ActionItem &b) {
            return place(b) < place(a);
        });
        const QPointer<ActionsViewModel> self(this);
        for (const ActionItem &item : std::as_const(picked)) {
            if (!self || !m_store)
                return;
            (void)m_store->deleteAction(item);
        }
    }
    endSelecting();
}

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
