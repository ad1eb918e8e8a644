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
            rebuild();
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

quint8 ActionsViewModel::flagsOf(const ActionItem &item)
{
    if (item.done)
        return Flag::done;
    quint8 flags = 0;
    const bool mineItem = isMine(item);
    if (mineItem)
        flags |= Flag::mine;
    if (item.state != ActionState::none)
        flags |= Flag::stated;
    bool keep = !m_stateFilter || item.state == *m_stateFilter;
    switch (m_quick) {
    case QuickFilter::all:
        break;
    case QuickFilter::mine:
        keep = keep && mineItem;
        break;
    case QuickFilter::noOwner:
        keep = keep && item.owners.isEmpty();
        break;
    case QuickFilter::noDue:
        keep = keep && !item.due.has_value();
        break;
    }
    if (keep)
        flags |= Flag::filtered;
    return flags;
}

bool ActionsViewModel::isShown(quint8 flags) const
{
    return m_showDone ? (flags & Flag::done) != 0 : (flags & Flag::filtered) != 0;
}

void ActionsViewModel::count(quint8 flags, int sign)
{
    if (flags & Flag::done) {
        m_doneCount += sign;
        return;
    }
    m_openCount += sign;
    if (flags & Flag::mine)
        m_mineCount += sign;
    if (flags & Flag::stated)
        m_stateCount += sign;
    if (flags & Flag::filtered)
        m_filteredCount += sign;
}

void ActionsViewModel::rebuild()
{
    using Layout = ActionsListModel::Layout;
    m_day = Clock::shared().now().toLocalTime().date();
    m_openCount = m_doneCount = m_mineCount = m_stateCount = m_filteredCount = 0;
    m_flags.clear();
    const Layout layout = m_showDone ? Layout::completed : (m_byProject ? Layout::projects : Layout::buckets);
    const ActionGrouping::Order order = m_showDone
        ? ActionGrouping::Order::completed
        : (m_byProject ? ActionGrouping::Order::meeting : ActionGrouping::Order::due);
    std::vector<ActionsListModel::Group> groups;
    std::vector<std::vector<ActionGrouping::SortKey>> keys;
    if (layout == Layout::buckets) {
        groups.resize(5);
        keys.resize(5);
        for (int bucket = 0; bucket < 5; ++bucket)
            groups[size_t(bucket)].bucket = bucket;
    } else if (layout == Layout::completed) {
        groups.resize(1);
        keys.resize(1);
    }
    if (m_store) {
        const QList<ActionItem> &all = m_store->actions();
        m_runs.build(all);
        m_flags.resize(size_t(all.size()));
        // A project's group by the project text as the item holds it: the actions of one meeting
        // share that text, and the few projects are trimmed once each.
        QHash<QString, qsizetype> slotOfText;
        QHash<QString, qsizetype> slotOfKey;
        const QString *lastText = nullptr;
        qsizetype lastSlot = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const ActionItem &item = all.at(i);
            const quint8 flags = flagsOf(item) | Flag::counted;
            m_flags[size_t(i)] = flags;
            count(flags, 1);
            if (!isShown(flags))
                continue;
            qsizetype slot = 0;
            if (layout == Layout::buckets) {
                slot = ActionGrouping::bucketIndex(item, m_day);
            } else if (layout == Layout::projects) {
                static const QString none;
                const QString &text = item.folderName ? *item.folderName : none;
                if (lastText && lastText->constData() == text.constData() && lastText->size() == text.size()) {
                    slot = lastSlot;
                } else {
                    auto found = slotOfText.constFind(text);
                    if (found == slotOfText.cend()) {
                        const QString key = ActionGrouping::projectKey(item);
                        auto byKey = slotOfKey.constFind(key);
                        if (byKey == slotOfKey.cend()) {
                            byKey = slotOfKey.insert(key, qsizetype(groups.size()));
                            groups.push_back(ActionsListModel::Group{0, key, {}});
                            keys.emplace_back();
                        }
                        found = slotOfText.insert(text, *byKey);
                    }
                    slot = *found;
                    lastText = &text;
                    lastSlot = slot;
                }
            }
            keys[size_t(slot)].push_back(ActionGrouping::sortKey(order, item.sortKeys(), i));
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
        if (all.size() != m_runs.total() || qsizetype(m_flags.size()) != all.size())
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
        std::vector<quint8> flags(size_t(all.size()), 0);
        for (size_t at = 0; at < remap.to.size() && at < m_flags.size(); ++at) {
            if (remap.to[at] < 0)
                count(m_flags[at], -1);
            else
                flags[size_t(remap.to[at])] = m_flags[at];
        }
        m_flags = std::move(flags);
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
    const quint8 was = m_flags[size_t(at)];
    if (was & Flag::counted)
        count(was, -1);
    const quint8 now = flagsOf(item) | Flag::counted;
    m_flags[size_t(at)] = now;
    count(now, 1);
    if (isShown(was))
        m_rows.remove(at);
    if (!isShown(now))
        return;
    const int bucket
        = m_rows.layout() == ActionsListModel::Layout::buckets ? ActionGrouping::bucketIndex(item, m_day) : 0;
    const QString key
        = m_rows.layout() == ActionsListModel::Layout::projects ? ActionGrouping::projectKey(item) : QString();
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
    rebuild();
}

void ActionsViewModel::setByProject(bool on)
{
    if (m_byProject == on)
        return;
    m_byProject = on;
    Q_EMIT stateChanged();
    rebuild();
}

void ActionsViewModel::setStateFilter(std::optional<ActionState> state)
{
    if (m_stateFilter == state)
        return;
    m_stateFilter = state;
    Q_EMIT stateChanged();
    rebuild();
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
    rebuild();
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
