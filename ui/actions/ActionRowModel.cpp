/*
 * Backs one row of the actions list: it holds an action, derives what the row shows and passes the
 * user's edits to the store. Setting the item or the store runs derive(), which caches the owner's
 * name and whether it is the user, before the change is announced. Opening a popover takes a
 * snapshot of the action, and the edit confirmed there goes to that snapshot even if the row has
 * since received another item. The edit methods do not change m_item themselves; a new value comes
 * in through setAction().
 */
#include "ui/actions/ActionRowModel.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/Storage.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "ui/theme/OwnerPickerModel.h"
#include "ui/theme/ShortDate.h"

ActionRowModel::ActionRowModel(QObject *parent)
    : QObject(parent)
    , m_store(&MeetingStore::shared())
{
}

QString ActionRowModel::dueString(const QDateTime &due, bool hasTime, const QDateTime &now, const QString &languageCode)
{
    // languageCode picks only the date and time format, with Italian for anything but "en"; the
    // day words come through tr().
    const QString locale = languageCode == QLatin1String("en") ? QStringLiteral("en_US") : QStringLiteral("it_IT");
    const QString tail
        = hasTime ? QLatin1Char(' ') + DateText::format(due, QStringLiteral("HH:mm"), locale) : QString();
    // Counts calendar days, not 24-hour spans: at 23:50 a due time of 00:10 the next day gives 1,
    // so it reads as tomorrow.
    const qint64 days = now.toLocalTime().date().daysTo(due.toLocalTime().date());
    if (days == -1)
        return tr("ieri") + tail;
    if (days == 0)
        return tr("oggi") + tail;
    if (days == 1)
        return tr("domani") + tail;
    return DateText::format(due, QStringLiteral("d MMM"), locale) + tail;
}

ActionRowModel::DueTone ActionRowModel::dueTone(const QDateTime &due, bool hasTime, const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDateTime startOfToday = local.date().startOfDay();
    // With a time, an action is overdue as soon as the moment passes: at 15:00, 14:00 today is
    // overdue and 18:00 is today. Without one it stays today until the day ends.
    if (hasTime ? due < now : due < startOfToday)
        return DueTone::overdue;
    if (due.toLocalTime().date() == local.date())
        return DueTone::today;
    return DueTone::other;
}

std::optional<QString> ActionRowModel::displayOwner(const QStringList &owners, const QHash<QString, QString> &aliasMap)
{
    if (owners.isEmpty())
        return std::nullopt;
    const QString &first = owners.first();
    // The lookup uses the folded name, so spellings that fold alike share an alias; with no entry
    // the name shows as written. Further owners are ignored.
    const auto found = aliasMap.constFind(TextKit::fold(first));
    return found != aliasMap.cend() ? *found : first;
}

QString ActionRowModel::initial(const QString &name)
{
    return TextKit::graphemePrefix(TextKit::trimSpacesAndTabs(name), 1).toUpper();
}

void ActionRowModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    // Must run after the store changes and before the signals, so that handlers reading the owner
    // get the new store's alias.
    derive();
    Q_EMIT storeChanged();
    Q_EMIT itemChanged();
}

QVariant ActionRowModel::item() const
{
    return QVariant::fromValue(m_item);
}

void ActionRowModel::setItem(const QVariant &item)
{
    if (!item.canConvert<ActionItem>())
        return;
    setAction(item.value<ActionItem>());
}

void ActionRowModel::setAction(const ActionItem &item)
{
    // An equal item ends here, so setting the same action again sends no signal.
    if (m_item == item)
        return;
    m_item = item;
    derive();
    Q_EMIT itemChanged();
}

void ActionRowModel::derive()
{
    m_owner = displayOwner(m_item.owners, m_store ? m_store->personAliasMap() : QHash<QString, QString>());
    const ProfileView *profile = m_profile ? m_profile : &UserProfile::shared();
    // Matched after the alias is applied, so the user is recognised by the displayed name.
    m_ownerIsMe = m_owner && profile->matchesMe(*m_owner);
}

QString ActionRowModel::text() const
{
    const QString body = m_item.body();
    return MarkdownText::plain(body.isEmpty() ? m_item.text : body);
}

QString ActionRowModel::toggleHelp() const
{
    return m_item.done ? tr("Segna da fare") : tr("Segna come fatta");
}

QString ActionRowModel::ownerShown() const
{
    if (!m_owner)
        return QString();
    return m_ownerIsMe ? tr("Tu") : *m_owner;
}

QString ActionRowModel::ownerHelp() const
{
    return m_owner ? tr("Cambia responsabile") : tr("Assegna un responsabile");
}

QString ActionRowModel::stateLabel() const
{
    return m_item.state == ActionState::none ? QString() : ActionStates::label(m_item.state);
}

QString ActionRowModel::meetingDateText() const
{
    return ShortDate::format(m_item.meetingDate);
}

QString ActionRowModel::dueText() const
{
    if (!m_item.due.isValid())
        return QString();
    return dueString(m_item.due, m_item.hasTime, Clock::shared().now(), DateText::languageCode());
}

int ActionRowModel::dueToneRaw() const
{
    return m_item.due.isValid() ? int(dueTone(m_item.due, m_item.hasTime, Clock::shared().now())) : int(DueTone::other);
}

QString ActionRowModel::dueHelp() const
{
    return m_item.due.isValid() ? tr("Cambia scadenza") : tr("Aggiungi scadenza");
}

QString ActionRowModel::stateSymbolOf(ActionState state)
{
    switch (state) {
    case ActionState::waiting:
        return QStringLiteral("hourglass");
    case ActionState::delegated:
        return QStringLiteral("arrowshape.turn.up.right");
    case ActionState::none:
        break;
    }
    return QString();
}

QString ActionRowModel::pickerSymbolOf(ActionState state)
{
    // The row shows nothing for an action without a state, but in the picker that choice has a
    // symbol of its own.
    return state == ActionState::none ? QStringLiteral("circle.slash") : stateSymbolOf(state);
}

QVariantList ActionRowModel::stateOptions() const
{
    QVariantList out;
    for (const ActionState state : ActionStates::allCases())
        out.append(QVariantMap{{QStringLiteral("state"), int(state)},
            {QStringLiteral("label"), ActionStates::label(state)},
            {QStringLiteral("symbol"), pickerSymbolOf(state)},
            {QStringLiteral("current"), state == m_item.state}});
    return out;
}

QStringList ActionRowModel::knownNames() const
{
    if (!m_store)
        return {};
    // Meeting folders sit right under the storage root, named after the meeting.
    return OwnerPickerModel::choices(*m_store,
        m_item.folderName,
        Storage::recordingsDirectory() + u'/' + m_item.meetingID);
}

const ActionItem &ActionRowModel::target(const std::optional<ActionItem> &snapshot) const
{
    return snapshot ? *snapshot : m_item;
}

void ActionRowModel::setFlag(bool &flag, std::optional<ActionItem> &snapshot, bool show)
{
    // Opening what is already open stops here, so the first snapshot survives an item change in
    // between.
    if (flag == show)
        return;
    flag = show;
    // The snapshot is settled before the signal, so handlers find flag and target in agreement.
    if (show)
        snapshot = m_item;
    else
        snapshot.reset();
    Q_EMIT popoversChanged();
}

void ActionRowModel::setShowOwnerPicker(bool show)
{
    setFlag(m_showOwnerPicker, m_ownerTarget, show);
}

void ActionRowModel::setShowStatePicker(bool show)
{
    setFlag(m_showStatePicker, m_stateTarget, show);
}

void ActionRowModel::setShowDate(bool show)
{
    setFlag(m_showDate, m_dateTarget, show);
}

void ActionRowModel::setShowDeleteConfirm(bool show)
{
    setFlag(m_showDeleteConfirm, m_deleteTarget, show);
}

void ActionRowModel::toggle()
{
    // A copy: the store's reload replaces this row's item, or takes the row away, while it
    // still reads it.
    const ActionItem item = m_item;
    // Nothing of this object is touched after the call, so no QPointer is needed here.
    if (m_store)
        (void)m_store->toggleAction(item);
}

void ActionRowModel::pickOwner(const QString &name)
{
    // The store's reload may take this row's delegate away.
    const QPointer<ActionRowModel> self(this);
    // Copied, because target() returns a reference into this object, which may be gone before the
    // store is done with it.
    const ActionItem item = target(m_ownerTarget);
    if (m_store)
        (void)m_store->setOwner(item, name);
    // Closing comes last and only if the row survived; it also drops the snapshot.
    if (self)
        self->setShowOwnerPicker(false);
}

void ActionRowModel::clearOwner()
{
    // The store's reload may take this row's delegate away.
    const QPointer<ActionRowModel> self(this);
    const ActionItem item = target(m_ownerTarget);
    if (m_store)
        (void)m_store->setOwner(item, std::nullopt);
    if (self)
        self->setShowOwnerPicker(false);
}

void ActionRowModel::pickState(int state)
{
    // The store's reload may take this row's delegate away.
    const QPointer<ActionRowModel> self(this);
    const ActionItem item = target(m_stateTarget);
    const auto chosen = static_cast<ActionState>(state);
    // An int may name no state; such a value leaves the store alone but still closes the picker.
    if (m_store && ActionStates::allCases().contains(chosen))
        (void)m_store->setActionState(item, chosen);
    if (self)
        self->setShowStatePicker(false);
}

void ActionRowModel::setState(int state)
{
    const auto chosen = static_cast<ActionState>(state);
    // Works on the current item, as no popover snapshot is involved, and closes nothing.
    const ActionItem item = m_item;
    if (m_store && ActionStates::allCases().contains(chosen))
        (void)m_store->setActionState(item, chosen);
}

void ActionRowModel::commitDue(const QVariant &date, bool hasTime)
{
    // The store's reload may take this row's delegate away.
    const QPointer<ActionRowModel> self(this);
    const ActionItem item = target(m_dateTarget);
    std::optional<QDateTime> due;
    // An empty variant, or one that converts to no valid date, leaves due empty, and the store is
    // then called without a date.
    if (date.isValid() && !date.isNull() && date.toDateTime().isValid())
        due = date.toDateTime();
    if (m_store)
        (void)m_store->setDueDate(item, due, hasTime);
    if (self)
        self->setShowDate(false);
}

void ActionRowModel::confirmDelete()
{
    // The store's reload may take this row's delegate away.
    const QPointer<ActionRowModel> self(this);
    const ActionItem item = target(m_deleteTarget);
    if (m_store)
        (void)m_store->deleteAction(item);
    if (self)
        self->setShowDeleteConfirm(false);
}

bool ActionRowModel::open()
{
    if (!m_store)
        return false;
    // The meeting may not be in the store; then no signal goes out and the caller gets false.
    // Returning right after the signal keeps the loop from going on over a list its handlers may
    // have changed.
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == m_item.meetingID) {
            Q_EMIT openRequested(meeting.id);
            return true;
        }
    }
    return false;
}
