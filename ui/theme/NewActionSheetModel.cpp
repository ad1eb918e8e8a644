/*
 * Keeps the state behind a form for one hand-written action (text, meeting, owner, due date) and
 * passes the finished action to a store. By default that store is the shared MeetingStore, wrapped
 * by small forwarding methods. The meeting is resolved on demand in target(): a fixed meeting
 * wins, then the chosen id, then the newest meeting. pickable() and target() keep their last
 * answers in mutable members that hold as long as the store hands out the same list buffer.
 * Setters emit their own signals, and those that affect the add button finish in updateCanAdd().
 * appear() picks the starting meeting, so a suggested folder has to be set before it.
 */
#include "ui/theme/NewActionSheetModel.h"

#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"
#include "Core/store/MeetingStore.h"

#include <QLocale>

#include <algorithm>

QList<Meeting> MeetingStoreActions::meetings() const
{
    return m_store.meetings();
}

QStringList MeetingStoreActions::knownNames(const std::optional<QString> &forFolder) const
{
    return m_store.knownNames(forFolder);
}

// The store's richer result is reduced to whether it holds a value, which is what create() needs
// to decide if the sheet may close.
bool MeetingStoreActions::addManualAction(const QString &text,
    const Meeting &meeting,
    const std::optional<QString> &owner,
    const std::optional<QDateTime> &due,
    bool hasTime)
{
    return m_store.addManualAction(text, meeting, owner, due, hasTime).has_value();
}

namespace {

// Built from DateText's locale name at each call, because a plain QLocale() would format dates by
// the application's default locale instead.
QLocale interfaceLocale()
{
    return QLocale(DateText::localeName());
}

} // namespace

NewActionSheetModel::NewActionSheetModel(QObject *parent)
    : QObject(parent)
{
    auto shared = std::make_shared<MeetingStoreActions>(MeetingStore::shared());
    connect(&MeetingStore::shared(), &MeetingStore::meetingsChanged, this, &NewActionSheetModel::reload);
    m_store = std::move(shared);
}

// The connection to the shared store is dropped first, so its changes no longer trigger reload()
// here. None is made to the new store: a caller that changes its list calls reload() or appear()
// to have the properties told. The pointer must not be null, since pickable() and ownerNames()
// dereference it unchecked.
void NewActionSheetModel::setStore(std::shared_ptr<ManualActionStore> store)
{
    disconnect(&MeetingStore::shared(), nullptr, this, nullptr);
    m_store = std::move(store);
    reload();
}

void NewActionSheetModel::reload()
{
    Q_EMIT targetChanged();
    Q_EMIT menuChanged();
    updateCanAdd();
}

// Also moves the effective target, as target() looks at the fixed meeting before anything else;
// hence targetChanged and a new look at the add button. m_targetID is left alone, so clearing the
// fixed meeting brings back the earlier choice.
void NewActionSheetModel::setFixedMeeting(const std::optional<Meeting> &meeting)
{
    m_fixed = meeting;
    Q_EMIT fixedMeetingChanged();
    Q_EMIT targetChanged();
    updateCanAdd();
}

void NewActionSheetModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    updateCanAdd();
}

void NewActionSheetModel::setSuggestedFolder(const QString &folder)
{
    // An empty string becomes "none", so setting "" when nothing is suggested counts as no change.
    // The target does not move here: the suggestion is read in appear().
    const std::optional<QString> value = folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    if (value == m_suggestedFolder)
        return;
    m_suggestedFolder = value;
    Q_EMIT suggestedFolderChanged();
}

void NewActionSheetModel::setFixedMeetingId(const QString &id)
{
    if (id.isEmpty()) {
        setFixedMeeting(std::nullopt);
        return;
    }
    // An id that is not in the store's list leaves the fixed meeting as it was and emits nothing.
    for (const Meeting &meeting : m_store->meetings()) {
        if (meeting.id == id) {
            setFixedMeeting(meeting);
            return;
        }
    }
}

const QList<Meeting> &NewActionSheetModel::pickable() const
{
    const QList<Meeting> meetings = m_store->meetings();
    // Equal size and equal data pointer mean the very same buffer, so no element is compared. This
    // is sound because m_sortedOf holds a reference to that buffer: while it does, the memory
    // cannot be freed and reused for another list at the same address.
    if (meetings.size() == m_sortedOf.size() && meetings.constData() == m_sortedOf.constData())
        return m_sorted;
    // The store keeps its list newest first already: most lists need no sort at all.
    const auto newer = [](const Meeting &a, const Meeting &b) { return a.date > b.date; };
    m_sortedOf = meetings;
    m_sorted = meetings;
    // The check runs on const iterators and leaves the buffer shared with the store; begin()
    // detaches m_sorted before sorting, so m_sortedOf keeps the store's order and pointer. With a
    // strict comparison equal dates already count as sorted, and the stable sort keeps their
    // order.
    if (!std::is_sorted(m_sorted.cbegin(), m_sorted.cend(), newer))
        std::stable_sort(m_sorted.begin(), m_sorted.end(), newer);
    return m_sorted;
}

std::optional<Meeting> NewActionSheetModel::target() const
{
    if (m_fixed)
        return m_fixed;
    const QList<Meeting> &sorted = pickable();
    // Looked up once for each choice and list: the add button asks at every keystroke.
    if (m_targetFor == m_targetID && sorted.constData() == m_targetIn.constData() && sorted.size() == m_targetIn.size())
        return m_target;
    // The key is the chosen id plus the sorted list; holding that list in m_targetIn keeps its
    // buffer address from being reused, as in pickable().
    m_targetFor = m_targetID;
    m_targetIn = sorted;
    // The newest meeting stands in when the chosen id is empty or has left the list, so a target
    // is missing only when there are no meetings and none is fixed.
    m_target = sorted.isEmpty() ? std::nullopt : std::optional(sorted.first());
    for (const Meeting &meeting : sorted) {
        if (meeting.id == m_targetID) {
            m_target = meeting;
            break;
        }
    }
    return m_target;
}

QString NewActionSheetModel::targetTitle() const
{
    const auto chosen = target();
    return chosen ? chosen->title : tr("Scegli una nota");
}

QStringList NewActionSheetModel::menuLabels() const
{
    QStringList labels;
    const QLocale locale = interfaceLocale();
    const QList<Meeting> &sorted = pickable();
    // Label i belongs to pickable()[i], the pairing chooseMeeting() relies on. With 55 meetings
    // there are 40 labels, indexes 0 to 39.
    for (qsizetype i = 0; i < std::min<qsizetype>(sorted.size(), menuLimit); ++i)
        labels.append(
            sorted.at(i).title + QStringLiteral(" · ") + locale.toString(sorted.at(i).date, QStringLiteral("d MMM")));
    return labels;
}

QString NewActionSheetModel::ownerChipText() const
{
    return m_owner ? *m_owner : tr("Assegna");
}

QStringList NewActionSheetModel::ownerNames() const
{
    const auto chosen = target();
    return m_store->knownNames(chosen ? chosen->folderName : std::nullopt);
}

QDateTime NewActionSheetModel::dueOrToday() const
{
    return m_due ? *m_due : QDateTime(QDate::currentDate(), QTime(0, 0));
}

QString NewActionSheetModel::dueChipText() const
{
    return m_due ? dueLabel(*m_due, m_hasTime) : tr("Nessuna");
}

// Computed afresh at each call; m_canAdd is just the last value announced. Testing the text first
// spares the target lookup while the field is blank.
bool NewActionSheetModel::canAdd() const
{
    return !TextKit::trimWhitespaceAndNewlines(m_text).isEmpty() && hasTarget();
}

QString NewActionSheetModel::dueLabel(const QDateTime &date, bool hasTime)
{
    return interfaceLocale().toString(date, hasTime ? QStringLiteral("d MMM HH:mm") : QStringLiteral("d MMM"));
}

void NewActionSheetModel::appear()
{
    const QList<Meeting> &sorted = pickable();
    QString id;
    if (m_suggestedFolder) {
        for (const Meeting &meeting : sorted) {
            // Both sides are optionals and the suggestion holds a value here, so a meeting without
            // a folder does not match. The list is newest first, so the first match is the
            // folder's newest meeting.
            if (meeting.folderName == m_suggestedFolder) {
                id = meeting.id;
                break;
            }
        }
    }
    if (id.isEmpty() && !sorted.isEmpty())
        id = sorted.first().id;
    m_targetID = id;
    // Told whatever it was: the meetings may have changed since the sheet was last shown.
    reload();
}

void NewActionSheetModel::setTargetID(const QString &id)
{
    if (id == m_targetID)
        return;
    m_targetID = id;
    Q_EMIT targetChanged();
    updateCanAdd();
}

void NewActionSheetModel::updateCanAdd()
{
    // Compares with the last announced value, so typing "a" into an empty field emits once and
    // going on to "ab" emits nothing. Whatever changes the text or the target must end here, or
    // the button keeps its old state.
    const bool can = canAdd();
    if (can == m_canAdd)
        return;
    m_canAdd = can;
    Q_EMIT canAddChanged();
}

void NewActionSheetModel::chooseMeeting(int menuIndex)
{
    const QList<Meeting> &sorted = pickable();
    // The same limit as menuLabels(), so an index without a label, such as 40 in a full menu, is
    // ignored.
    if (menuIndex < 0 || menuIndex >= std::min<qsizetype>(sorted.size(), menuLimit))
        return;
    // Copied before any signal goes out: a slot may call pickable(), which can replace the list
    // that `sorted` refers to.
    const QString id = sorted.at(menuIndex).id;
    // The names offered depend on the meeting's project.
    m_owner.reset();
    Q_EMIT ownerChanged();
    setTargetID(id);
}

void NewActionSheetModel::pickOwner(const QString &name)
{
    m_owner = name;
    Q_EMIT ownerChanged();
}

void NewActionSheetModel::clearOwner()
{
    m_owner.reset();
    Q_EMIT ownerChanged();
}

void NewActionSheetModel::commitDue(const QDate &day, int hour, int minute, bool withTime)
{
    // Without a time the due date is stored as midnight, and m_hasTime is what tells it from a
    // real 00:00; the two must be set together.
    m_due = QDateTime(day, withTime ? QTime(hour, minute) : QTime(0, 0));
    m_hasTime = withTime;
    Q_EMIT dueChanged();
}

void NewActionSheetModel::removeDue()
{
    m_due.reset();
    m_hasTime = false;
    Q_EMIT dueChanged();
}

bool NewActionSheetModel::create()
{
    // Checked again here instead of trusting m_canAdd, so a call that does not come through the
    // button is refused too. The text goes to the store as typed; trimming serves the blank test
    // alone.
    const auto chosen = target();
    if (!chosen || TextKit::trimWhitespaceAndNewlines(m_text).isEmpty())
        return false;
    if (!m_store->addManualAction(m_text, *chosen, m_owner, m_due, m_hasTime))
        return false; // the store's notice tells why; the typed text stays
    Q_EMIT created();
    return true;
}
