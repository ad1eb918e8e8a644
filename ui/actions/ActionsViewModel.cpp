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
    if (!m_profile) {
        UserProfile &shared = UserProfile::shared();
        m_profile = &shared;
        connect(&shared, &UserProfile::nameChanged, this, &ActionsViewModel::rebuild);
        connect(&shared, &UserProfile::aliasesChanged, this, &ActionsViewModel::rebuild);
    }
    connect(m_store, &MeetingStore::actionRowsChanged, this, &ActionsViewModel::rebuild);
    // A rebuild with no row changed still moves the buckets when the day has turned.
    connect(m_store, &MeetingStore::actionsChanged, this, [this] {
        if (Clock::shared().now().toLocalTime().date() != m_day)
            rebuild();
    });
    connect(m_store, &MeetingStore::folderColorsChanged, this, &ActionsViewModel::rebuildRows);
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

bool ActionsViewModel::isMine(const ActionItem &item, QHash<QString, bool> &cache) const
{
    for (const QString &owner : item.owners) {
        auto found = cache.constFind(owner);
        if (found == cache.cend())
            found = cache.insert(owner, m_profile->matchesMe(owner));
        if (*found)
            return true;
    }
    return false;
}

void ActionsViewModel::rebuild()
{
    m_day = Clock::shared().now().toLocalTime().date();
    m_open.clear();
    m_done.clear();
    m_filtered.clear();
    m_mineCount = 0;
    m_statesInUse = false;
    QHash<QString, bool> mine;
    if (m_store) {
        for (const ActionItem &item : m_store->actions()) {
            if (item.done) {
                m_done.append(item);
                continue;
            }
            m_open.append(item);
            const bool isMineItem = isMine(item, mine);
            if (isMineItem)
                ++m_mineCount;
            if (item.state != ActionState::none)
                m_statesInUse = true;
            if (m_stateFilter && item.state != *m_stateFilter)
                continue;
            bool keep = true;
            switch (m_quick) {
            case QuickFilter::all:
                break;
            case QuickFilter::mine:
                keep = isMineItem;
                break;
            case QuickFilter::noOwner:
                keep = item.owners.isEmpty();
                break;
            case QuickFilter::noDue:
                keep = !item.due.has_value();
                break;
            }
            if (keep)
                m_filtered.append(item);
        }
        // A picked action that the store still lists with the same text is the same action: the
        // page keeps its newer form. One whose line now holds other text stays as it was picked.
        if (!m_selected.isEmpty()) {
            for (const ActionItem &item : m_store->actions()) {
                auto found = m_selected.find(item.id);
                if (found != m_selected.end() && found->text == item.text)
                    *found = item;
            }
        }
    }
    m_shown = m_showDone ? ActionGrouping::completedOrder(m_done) : m_filtered;
    rebuildRows();
    Q_EMIT derivedChanged();
}

void ActionsViewModel::rebuildRows()
{
    QList<ActionsListRow> rows;
    const auto actionRow = [this](const ActionItem &item, bool provenance) {
        ActionsListRow row;
        row.kind = ActionsListRow::Kind::action;
        row.key = QStringLiteral("a:") + item.id;
        row.item = item;
        row.showProvenance = provenance;
        row.selected = m_selected.contains(item.id);
        return row;
    };
    if (m_showDone) {
        rows.reserve(m_shown.size());
        for (const ActionItem &item : std::as_const(m_shown))
            rows.append(actionRow(item, true));
    } else if (m_byProject) {
        const MeetingStore::StringMap colours = m_store ? m_store->folderColors() : MeetingStore::StringMap();
        for (const ActionGrouping::ProjectGroup &group : ActionGrouping::projectGroups(m_shown)) {
            ActionsListRow header;
            header.kind = ActionsListRow::Kind::project;
            header.key = QStringLiteral("p:") + group.key;
            header.title = group.title;
            header.folder = group.folder;
            header.count = int(group.items.size());
            if (group.folder) {
                if (const auto colour = folderColorFromRaw(colours.value(*group.folder)))
                    header.folderColor = color(*colour);
            }
            rows.append(std::move(header));
            QString previousMeeting;
            for (qsizetype i = 0; i < group.items.size(); ++i) {
                const ActionItem &item = group.items.at(i);
                if (i == 0 || item.meetingID != previousMeeting) {
                    ActionsListRow sub;
                    sub.kind = ActionsListRow::Kind::meeting;
                    sub.key = QStringLiteral("m:") + group.key + QLatin1Char('|') + item.id;
                    sub.title = item.meetingTitle;
                    sub.item = item;
                    sub.dateText = ShortDate::format(item.meetingDate);
                    rows.append(std::move(sub));
                }
                previousMeeting = item.meetingID;
                rows.append(actionRow(item, false));
            }
        }
    } else {
        for (const ActionGrouping::DueBucket &bucket : ActionGrouping::openBuckets(m_shown, m_day)) {
            ActionsListRow header;
            header.kind = ActionsListRow::Kind::bucket;
            header.key = QStringLiteral("b:") + QString::number(bucket.index);
            header.title = bucket.title;
            header.overdue = bucket.overdue;
            header.count = int(bucket.items.size());
            rows.append(std::move(header));
            for (const ActionItem &item : bucket.items)
                rows.append(actionRow(item, true));
        }
    }
    m_rows.apply(std::move(rows));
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
    rebuildRows();
    Q_EMIT derivedChanged();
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
        return m_done.isEmpty() ? tr("Nessuna azione completata.") : QString();
    if (m_open.isEmpty())
        return tr("Nessuna azione aperta. Aggiungi caselle da spuntare nelle note (pulsante ☑︎ nella barra di "
                  "formattazione).");
    if (!m_filtered.isEmpty())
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

void ActionsViewModel::startSelecting()
{
    m_selecting = true;
    m_selected.clear();
    Q_EMIT selectionChanged();
    rebuildRows();
    Q_EMIT derivedChanged();
}

void ActionsViewModel::endSelecting()
{
    m_selecting = false;
    m_selected.clear();
    m_confirmDeleteSelected = false;
    Q_EMIT selectionChanged();
    rebuildRows();
    Q_EMIT derivedChanged();
}

void ActionsViewModel::toggleSelection(const QString &id)
{
    if (m_selected.remove(id) == 0) {
        if (!m_store)
            return;
        const QList<ActionItem> &all = m_store->actions();
        const auto found = std::find_if(all.cbegin(), all.cend(), [&](const ActionItem &a) { return a.id == id; });
        if (found == all.cend())
            return;
        m_selected.insert(id, *found);
    }
    Q_EMIT selectionChanged();
    rebuildRows();
    Q_EMIT derivedChanged();
}

bool ActionsViewModel::allShownSelected() const
{
    if (m_shown.isEmpty())
        return false;
    return std::all_of(m_shown.cbegin(), m_shown.cend(), [this](const ActionItem &item) {
        return m_selected.contains(item.id);
    });
}

QString ActionsViewModel::selectAllLabel() const
{
    return allShownSelected() ? tr("Deseleziona tutte") : tr("Seleziona tutte");
}

void ActionsViewModel::toggleSelectAll()
{
    if (m_shown.isEmpty())
        return;
    const bool clear = allShownSelected();
    m_selected.clear();
    if (!clear) {
        for (const ActionItem &item : std::as_const(m_shown))
            m_selected.insert(item.id, item);
    }
    Q_EMIT selectionChanged();
    rebuildRows();
    Q_EMIT derivedChanged();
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
