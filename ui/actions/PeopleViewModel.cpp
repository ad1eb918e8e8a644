/*
 * Turns the store's actions, decisions and meetings into one card per action owner and keeps the
 * cards shown in step with later store changes. A store signal leads to schedule(), then run(),
 * which takes kept cards or makes new ones on a worker; the result lands in the page, is filtered
 * by the query and handed to the list model, which announces only the differences where it can.
 * Cards hold their actions as positions in the store's list, so rows that come or go must be
 * remapped before anything reads through the old positions. Actions that change in place with the
 * same owners are patched into the cards without a new making. A generation count on the page and
 * a version on the kept cards tell whether a result still matches the lists.
 */
#include "ui/actions/PeopleViewModel.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"
#include "Core/store/PeopleDigest.h"
#include "ui/theme/ShortDate.h"

#include "ui/actions/OffThread.h"

#include <QSet>
#include <QThreadPool>

namespace {

// The cards are made on a thread of their own, not the shared pool's: the making waits for
// parallel parts that run there.
QThreadPool &buildPool()
{
    // The pool is allocated once and not deleted, so no static destructor waits at exit for a
    // making still under way.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        // With one thread, makings asked for by several pages queue up instead of running side by
        // side.
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

// The cards, and the owners of each action of the list they were made from.
struct Made {
    QList<PeopleCards::Card> cards;
    // Holds one entry per action, so its size can be checked against the store's list before the
    // positions are relied on.
    PeopleCards::OwnerLists owners;
    // Where each meeting's actions stand in the list the cards were made from.
    MeetingRuns<ActionItem> runs;
};

// The last cards made over a store, kept while none of the lists they were made from changed
// (the signals the page remakes its cards on): a page that comes back meanwhile shows them at
// once instead of making them again.
class LastCards : public QObject
{
public:
    static LastCards &of(MeetingStore &store)
    {
        // The entry is a guarded pointer to a child of the store: it turns null when the store is
        // destroyed, so a new store at the same address gets an object of its own. The hash has no
        // lock, so calls must come from one thread.
        static QHash<MeetingStore *, QPointer<LastCards>> followed;
        QPointer<LastCards> &found = followed[&store];
        if (!found)
            found = new LastCards(store);
        return *found;
    }
    [[nodiscard]] quint64 version() const { return m_version; }
    // `made` was made from the lists as they were at `version`.
    void keep(quint64 version, const Made &made)
    {
        // Drops a result that a change overtook. If the making began at version 3 and a signal
        // raised it to 4, keep(3, …) leaves the slot empty, as the cards describe lists that are
        // gone.
        if (version == m_version)
            m_made = made;
    }
    [[nodiscard]] std::optional<Made> current() const { return m_made; }

private:
    explicit LastCards(MeetingStore &store)
        : QObject(&store)
    {
        // Raising the version matters as much as emptying the slot: a making already under way
        // carries the old number and can't fill the slot again.
        const auto changed = [this] {
            ++m_version;
            m_made.reset();
        };
        connect(&store, &MeetingStore::actionRowsChanged, this, changed);
        connect(&store, &MeetingStore::decisionRowsChanged, this, changed);
        connect(&store, &MeetingStore::meetingRowsChanged, this, changed);
        connect(&store, &MeetingStore::personGroupsChanged, this, changed);
    }

    quint64 m_version = 0;
    std::optional<Made> m_made;
};

QString more(qsizetype count)
{
    // Gives an empty text when the card already lists everything. With `shown` at 5, a count of 8
    // gives 3 for %n, and a count of 5 gives nothing.
    if (count <= PeopleCards::shown)
        return {};
    // Counted apart: lupdate 6.4 never ends on a cast of a qualified name in translate()'s count.
    const int others = int(count - PeopleCards::shown);
    return QCoreApplication::translate("PeopleViewModel", "+ %n altre", nullptr, others);
}

} // namespace

// ---- One card's actions

PersonActionsModel::PersonActionsModel(MeetingStore *store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
}

int PersonActionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_positions.size());
}

QVariant PersonActionsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != ActionRole
        || !m_store)
        return {};
    // A position is only a number into the store's list, which may have shrunk since it was set.
    // Out of range, the row reads as an empty value instead of past the end.
    const qint32 at = m_positions[size_t(index.row())];
    return at >= 0 && at < m_store->actions().size() ? QVariant::fromValue(m_store->actions().at(at)) : QVariant();
}

QHash<int, QByteArray> PersonActionsModel::roleNames() const
{
    return {{ActionRole, "action"}};
}

// Finds the common start and the common end of the two lists and replaces only what lies between.
// From 1, 4, 7, 9 to 1, 5, 9 the head is 1 and the tail is 1: rows 1 to 2 are removed, then row 1
// is inserted, and the rows for 1 and 9 stay.
void PersonActionsModel::setPositions(const std::vector<qint32> &positions)
{
    const qsizetype before = qsizetype(m_positions.size());
    const qsizetype after = qsizetype(positions.size());
    qsizetype head = 0;
    while (head < before && head < after && m_positions[size_t(head)] == positions[size_t(head)])
        ++head;
    qsizetype tail = 0;
    // The tail stops where the head ended, so no row counts in both. From 2, 2 to 2 the head takes
    // the single new entry, the tail stays 0, and exactly row 1 is removed.
    while (tail < before - head && tail < after - head
        && m_positions[size_t(before - 1 - tail)] == positions[size_t(after - 1 - tail)])
        ++tail;
    // An empty span must be skipped: a begin call with the last row before the first is not a
    // valid announcement to the views.
    if (before - head - tail > 0) {
        beginRemoveRows({}, int(head), int(before - tail - 1));
        m_positions.erase(m_positions.begin() + head, m_positions.begin() + (before - tail));
        endRemoveRows();
    }
    if (after - head - tail > 0) {
        beginInsertRows({}, int(head), int(after - tail - 1));
        m_positions.insert(m_positions.begin() + head, positions.begin() + head, positions.begin() + (after - tail));
        endInsertRows();
    }
    // Told after both steps, so a reader of count sees the final number and not the one between
    // removal and insertion.
    if (before != after)
        Q_EMIT countChanged();
}

void PersonActionsModel::refresh()
{
    // With no rows there is no first or last index to announce.
    if (!m_positions.empty())
        Q_EMIT dataChanged(index(0), index(int(m_positions.size() - 1)));
}

// ---- The cards

PeopleListModel::PeopleListModel(PeopleViewModel &page)
    : m_page(page)
{
}

int PeopleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Makes the model at the first read of an open card and hands out the same object afterwards, so a
// view keeps its rows across updates. Closing the card does not delete it; it goes when the card
// leaves the list. The const_cast only serves to make this list its parent, since data() is const.
PersonActionsModel *PeopleListModel::actionsOf(const PeopleCards::Card &card) const
{
    auto found = m_actions.constFind(card.name);
    if (found == m_actions.cend()) {
        auto *model = new PersonActionsModel(m_page.store(), const_cast<PeopleListModel *>(this));
        model->setPositions(card.open);
        found = m_actions.insert(card.name, model);
    }
    return *found;
}

QVariant PeopleListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PeopleCards::Card &person = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return person.name;
    case AliasesRole:
        return person.aliases;
    case OpenCountRole:
        return int(person.open.size());
    case PendingTextRole:
        return person.open.empty() ? QString() : PeopleViewModel::tr("%1 in sospeso").arg(person.open.size());
    case SeenTextRole:
        // The text is worked out against the clock at each read, so it moves on only when a view
        // asks for the role again.
        return person.lastSeen ? PeopleViewModel::seen(*person.lastSeen, Clock::shared().now()) : QString();
    case ExpandedRole:
        return m_page.isExpanded(person.name);
    case ActionsRole:
        // Only an open card lists its actions, lazily; a closed one costs none of them.
        return m_page.isExpanded(person.name) ? QVariant::fromValue(actionsOf(person)) : QVariant();
    // Each entry becomes a map, so that QML can read its fields by these key names.
    case DecisionsRole: {
        QVariantList out;
        for (const PeopleCards::Decision &decision : person.decisions)
            out.append(QVariantMap{{QStringLiteral("id"), decision.id},
                {QStringLiteral("text"), decision.text},
                {QStringLiteral("meetingID"), decision.meetingID}});
        return out;
    }
    case MoreDecisionsRole:
        return more(person.decisionCount);
    case MeetingsRole: {
        QVariantList out;
        for (const PeopleCards::MeetingLine &meeting : person.meetings)
            out.append(QVariantMap{{QStringLiteral("id"), meeting.id},
                {QStringLiteral("title"), meeting.title},
                {QStringLiteral("date"), ShortDate::format(meeting.date)}});
        return out;
    }
    case MoreMeetingsRole:
        return more(person.meetingCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> PeopleListModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {AliasesRole, "aliases"},
        {OpenCountRole, "openCount"},
        {PendingTextRole, "pendingText"},
        {SeenTextRole, "seenText"},
        {ExpandedRole, "expanded"},
        {ActionsRole, "actions"},
        {DecisionsRole, "decisions"},
        {MoreDecisionsRole, "moreDecisions"},
        {MeetingsRole, "meetings"},
        {MoreMeetingsRole, "moreMeetings"},
    };
}

void PeopleListModel::apply(QList<PeopleCards::Card> rows)
{
    const int before = count();
    // On false neither `rows` nor the rows held have been touched, so the reset below can still
    // take the whole list.
    if (!applyByNames(rows)) {
        beginResetModel();
        m_rows = std::move(rows);
        // The action models outlive the reset: those whose card is still there follow its new
        // positions, the others are deleted once control returns to the event loop.
        for (auto it = m_actions.begin(); it != m_actions.end();) {
            const auto card = std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const PeopleCards::Card &c) {
                return c.name == it.key();
            });
            if (card == m_rows.cend()) {
                (*it)->deleteLater();
                it = m_actions.erase(it);
            } else {
                (*it)->setPositions(card->open);
                ++it;
            }
        }
        endResetModel();
    }
    if (count() != before)
        Q_EMIT countChanged();
}

// The name is not compared, because both forms are matched by it beforehand. Open actions that
// only change order, with the same count, give no role at all; the action model announces those
// moves.
QList<int> PeopleListModel::changedRoles(const PeopleCards::Card &was, const PeopleCards::Card &now)
{
    // An open card's action list is one object that follows its positions itself.
    QList<int> roles;
    if (was.aliases != now.aliases)
        roles.append(AliasesRole);
    if (was.open.size() != now.open.size())
        roles.append({OpenCountRole, PendingTextRole});
    if (was.decisions != now.decisions)
        roles.append(DecisionsRole);
    if (was.decisionCount != now.decisionCount)
        roles.append(MoreDecisionsRole);
    if (was.meetings != now.meetings)
        roles.append(MeetingsRole);
    if (was.meetingCount != now.meetingCount)
        roles.append(MoreMeetingsRole);
    if (was.lastSeen != now.lastSeen)
        roles.append(SeenTextRole);
    return roles;
}

bool PeopleListModel::applyByNames(QList<PeopleCards::Card> &rows)
{
    // The cards that stay must keep their order; a list in another order is made again.
    QSet<QString> next;
    next.reserve(rows.size());
    for (const PeopleCards::Card &card : std::as_const(rows))
        next.insert(card.name);
    QSet<QString> had;
    had.reserve(m_rows.size());
    for (const PeopleCards::Card &card : std::as_const(m_rows))
        had.insert(card.name);
    // Walks both lists together, skipping names found in only one. Shown A, B, C and next A, D, C
    // passes: B is leaving and D is new. Shown A, B and next B, A fails at A, since the first next
    // name, B, is already shown and differs.
    qsizetype k = 0;
    for (const PeopleCards::Card &card : std::as_const(m_rows)) {
        if (!next.contains(card.name))
            continue;
        while (k < rows.size() && !had.contains(rows.at(k).name))
            ++k;
        if (k >= rows.size() || rows.at(k).name != card.name)
            return false;
        ++k;
    }
    // The cards that went (a name merged into another), from the bottom up, then the new ones
    // in their places and the changed ones announced: the page keeps its place.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (next.contains(m_rows.at(i).name))
            continue;
        beginRemoveRows({}, int(i), int(i));
        // take() also drops the hash entry, so a card that later returns under this name gets a
        // new model instead of one about to be deleted.
        if (PersonActionsModel *actions = m_actions.take(m_rows.at(i).name))
            actions->deleteLater();
        m_rows.remove(i);
        endRemoveRows();
    }
    // After the removals the rows held are the next list without its new names, in the same order.
    // So at each index either the names agree or the next card is new and belongs right here; at
    // the end both lists have the same length.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i < m_rows.size() && m_rows.at(i).name == rows.at(i).name) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            const QList<int> roles = changedRoles(m_rows.at(i), rows.at(i));
            // The row is replaced before its change is announced, because views read the new
            // values during the signal. The roles had to be compared first, while the old form was
            // still there.
            m_rows[i] = std::move(rows[i]);
            if (PersonActionsModel *actions = m_actions.value(m_rows.at(i).name))
                actions->setPositions(m_rows.at(i).open);
            // Positions may differ while no role does; an empty list of roles would tell the views
            // that every role changed.
            if (!roles.isEmpty())
                Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        m_rows.insert(i, std::move(rows[i]));
        endInsertRows();
    }
    return true;
}

// Both roles go together, since the actions are handed out only while the card is open. A card
// hidden by the search has no row here and nothing is announced.
void PeopleListModel::expandedChanged(const QString &name)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).name == name)
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {ExpandedRole, ActionsRole});
}

// Keeps the order of the actions that remain. With `to` as 1, -1, -1, 2, 3, 4, the positions 0, 2,
// 5 become 1 and 4: the action at 2 went. A position outside the map is dropped like one that
// went.
void PeopleListModel::remap(const std::vector<qint32> &to)
{
    if (to.empty()) {
        // Where the positions went is not known: the open cards list nothing until the next cards.
        for (PersonActionsModel *actions : std::as_const(m_actions))
            actions->setPositions({});
        return;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        PeopleCards::Card &card = m_rows[i];
        std::vector<qint32> open;
        open.reserve(card.open.size());
        for (const qint32 at : card.open)
            if (const qint32 now = at >= 0 && size_t(at) < to.size() ? to[size_t(at)] : -1; now >= 0)
                open.push_back(now);
        const bool fewer = open.size() != card.open.size();
        card.open = std::move(open);
        if (PersonActionsModel *actions = m_actions.value(card.name))
            actions->setPositions(card.open);
        // The next cards compare with these: a count that fell here is told here.
        if (fewer)
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {OpenCountRole, PendingTextRole});
    }
}

void PeopleListModel::refreshActions()
{
    for (PersonActionsModel *actions : std::as_const(m_actions))
        actions->refresh();
}

// ---- The page

PeopleViewModel::PeopleViewModel(QObject *parent)
    : PeopleViewModel(nullptr, parent)
{
}

// A null store means the shared one, which is how the QML-made page gets its data.
PeopleViewModel::PeopleViewModel(MeetingStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store ? store : &MeetingStore::shared())
{
    // Before the page's own connections: a change empties the kept cards before the page hears of it.
    (void)LastCards::of(*m_store);
    // Actions have a slot of their own because the cards hold positions into that list; changes to
    // the other lists only need new cards.
    connect(m_store, &MeetingStore::actionRowsChanged, this, &PeopleViewModel::onActionRows);
    connect(m_store, &MeetingStore::decisionRowsChanged, this, &PeopleViewModel::refresh);
    connect(m_store, &MeetingStore::meetingRowsChanged, this, &PeopleViewModel::refresh);
    // A merge or an unmerge regroups the cards at once.
    connect(m_store, &MeetingStore::personGroupsChanged, this, &PeopleViewModel::refresh);
}

QString PeopleViewModel::seen(const QDateTime &date, const QDateTime &now)
{
    return tr("vista %1").arg(DateText::relative(date, now));
}

// Both the name and the query are folded, so they compare in the same form. A query of blanks
// trims to nothing and lets all cards through. Aliases are not searched.
QList<PeopleCards::Card> PeopleViewModel::filtered(const QList<PeopleCards::Card> &rows, const QString &query)
{
    const QString folded = TextKit::fold(TextKit::trimWhitespaceAndNewlines(query));
    if (folded.isEmpty())
        return rows;
    QList<PeopleCards::Card> out;
    for (const PeopleCards::Card &person : rows)
        if (TextKit::fold(person.name).contains(folded))
            out.append(person);
    return out;
}

void PeopleViewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    // Filters the full list, not the cards shown, so a shorter query brings people back. It must
    // come before rowsChanged, on which QML reads the empty text again, and that text depends on
    // the number of cards left.
    m_cards.apply(filtered(m_rows, m_query));
    Q_EMIT rowsChanged();
}

QString PeopleViewModel::emptyText() const
{
    // Nothing is said of a page whose cards are still being made.
    if (!m_loaded)
        return QString();
    // Tells a library without any owner from a search that matches no one: the first looks at all
    // cards, the second at those that passed the query.
    if (!hasOwners())
        return tr("Ancora nessuno. Le persone compaiono da sole quando l'AI assegna un'azione o cita qualcuno in una "
                  "decisione.");
    if (m_cards.count() == 0)
        return tr("Nessuno con questo nome.");
    return QString();
}

QStringList PeopleViewModel::expanded() const
{
    // A set has no fixed order, so the names are sorted to give the same list for the same open
    // cards.
    QStringList names(m_expanded.cbegin(), m_expanded.cend());
    names.sort();
    return names;
}

// The page keeps all the cards, while the list model gets only those that pass the query.
void PeopleViewModel::show(QList<PeopleCards::Card> rows)
{
    m_rows = std::move(rows);
    m_cards.apply(filtered(m_rows, m_query));
    Q_EMIT rowsChanged();
}

void PeopleViewModel::appear()
{
    // The flag waits for the next result that is actually shown; one dropped as outdated leaves it
    // set.
    m_sortAfresh = true;
    schedule();
}

void PeopleViewModel::lookAhead()
{
    m_look.ahead(m_store);
}

void PeopleViewModel::reloadNotes()
{
    m_look.drawn(m_store);
}

void PeopleViewModel::refresh()
{
    schedule();
}

void PeopleViewModel::onActionRows(const RowChanges &changes)
{
    if (!m_store)
        return;
    // The positions the cards hold follow the store's list until the next cards come.
    if (!changes.added.isEmpty() || !changes.removed.isEmpty() || changes.reordered) {
        // The runs must see each change of this kind, since they describe the list as it was
        // before it and give the map from old positions to new.
        const auto remap = m_runs.update(m_store->actions(), MeetingRuns<ActionItem>::meetingsOf(changes));
        if (remap.ok)
            m_cards.remap(remap.to);
        else
            m_cards.remap({});
        // The entries go by old positions, so they no longer fit. Cleared, they keep patch() from
        // matching actions with the wrong owners until new cards land.
        m_owners = {};
        schedule();
        return;
    }
    // Comes before the patch because an action's own text may differ even where no card does.
    // Positions still hold here, as no row came, went or moved.
    m_cards.refreshActions();
    if (!patch(changes.changed))
        schedule();
}

// All or nothing: every changed id is found and its owners checked before the first card is
// touched. One failure leaves the cards as they are and makes the caller ask for a new making.
bool PeopleViewModel::patch(const QStringList &changed)
{
    const QList<ActionItem> &actions = m_store->actions();
    // A making under way reads an older list; cards made before rows came or went hold no owners.
    if (busy() || !m_loaded || m_owners.of.size() != size_t(actions.size()))
        return false;
    QList<qint32> positions;
    for (const QString &id : changed) {
        const qsizetype at = m_runs.find(actions, id);
        // Other owners move the action, and its meeting, to other cards.
        if (at < 0 || !m_owners.unchanged(actions, at))
            return false;
        positions.append(qint32(at));
    }
    QList<PeopleCards::Card> rows = m_rows;
    bool changedCards = false;
    // The call stands left of the ||, so it runs for each position; the other way round, the first
    // changed card would stop the rest from being patched.
    for (const qint32 at : std::as_const(positions))
        changedCards = PeopleCards::patch(rows, actions, at) || changedCards;
    if (changedCards)
        show(std::move(rows));
    // True even when no card changed: the cards are up to date and no making is needed.
    return true;
}

void PeopleViewModel::schedule()
{
    if (!m_store)
        return;
    // Makes the result of a making under way outdated, so it won't be shown when it lands.
    ++m_generation;
    const bool wasBusy = busy();
    if (m_running) {
        // One flag serves any number of requests: three changes during a making lead to one more
        // making, from the lists as they stand then.
        m_pending = true;
    } else {
        run();
    }
    // Kept cards can land inside run(), so busy may read the same before and after; comparing them
    // avoids a needless signal from here.
    if (busy() != wasBusy)
        Q_EMIT busyChanged();
}

void PeopleViewModel::run()
{
    m_running = true;
    m_pending = false;
    const quint64 generation = m_generation;
    // Takes a result from either source. For example, a making begun at generation 1 and overtaken
    // by two changes lands when the count is 3: its cards are dropped, and run() starts again with
    // generation 3.
    const auto land = [this, generation](Made made) {
        m_running = false;
        if (generation == m_generation && m_store) {
            // The store's list is the one the cards were made from: no change came since.
            m_runs = std::move(made.runs);
            m_owners = std::move(made.owners);
            // Read and cleared in one step, so later refreshes place the cards by those already
            // shown until appear() asks for a fresh sort.
            const bool afresh = std::exchange(m_sortAfresh, false);
            m_loaded = true;
            show(afresh ? PeopleDigest::sorted(std::move(made.cards))
                        : PeopleDigest::reordered(std::move(made.cards), m_rows));
        }
        if (m_pending || generation != m_generation)
            run();
        if (!busy())
            Q_EMIT busyChanged();
    };
    LastCards &last = LastCards::of(*m_store);
    // Any change of the lists would have emptied the slot, so the runs and owners kept with the
    // cards fit the store's present list too.
    if (std::optional<Made> kept = last.current()) {
        land(*std::move(kept));
        return;
    }
    // The lists are shared with the worker, not copied; the store copies its own should it
    // change one meanwhile.
    PeopleCards::Sources sources{m_store->actions(),
        m_store->decisions(),
        m_store->meetings(),
        m_store->personAliasMap(),
        m_store->personGroups()};
    offThread(
        this,
        [sources = std::move(sources)] {
            Made made;
            made.cards = PeopleCards::build(sources, &made.owners);
            made.runs.build(sources.actions);
            return made;
        },
        [land, store = m_store, version = last.version()](Made made) {
            if (store)
                LastCards::of(*store).keep(version, made);
            land(std::move(made));
        },
        &buildPool());
}

void PeopleViewModel::toggle(const QString &name)
{
    // remove() returns false when the name wasn't open, which is the case for opening it. The set
    // must change before the rows are announced, since data() asks it. Names stay in it apart from
    // the rows, so a card hidden by a search comes back open.
    if (!m_expanded.remove(name))
        m_expanded.insert(name);
    m_cards.expandedChanged(name);
    Q_EMIT expandedChanged();
}

void PeopleViewModel::openMeeting(const QString &meetingID)
{
    if (!m_store)
        return;
    // A card may still list a meeting that has left the store; then no request goes out.
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == meetingID) {
            Q_EMIT openMeetingRequested(meetingID);
            return;
        }
    }
}

bool PeopleViewModel::unmerge(const QString &alias)
{
    if (!m_store)
        return false;
    const StoreResult result = m_store->unmergePerson(alias);
    // Only a failed save marks the alias. Success or another kind of error clears the mark, though
    // that other error still returns false. The cards are not touched here: they regroup when the
    // store announces its changed groups.
    const bool notSaved = !result && result.error().kind == StoreError::Kind::notSaved;
    const QString failed = notSaved ? alias : QString();
    if (failed != m_unmergeFailedAlias) {
        m_unmergeFailedAlias = failed;
        Q_EMIT unmergeFailedChanged();
    }
    return result.has_value();
}
