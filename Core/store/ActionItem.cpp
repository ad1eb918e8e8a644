/*
 * Maps action states to raw text, labels and line markers, and works out an action's sort keys, id
 * and hash. stampKeys() stores the keys in the item, and sortKeys() hands them back or computes
 * them on the spot for an unstamped item. Equality ignores the keys and the hash leaves them out,
 * so a stamped and an unstamped copy of one action count as the same hash key.
 */
#include "Core/store/ActionItem.h"

#include "Core/base/Dates.h"
#include "Core/base/RawEnum.h"
#include "Core/store/ActionLine.h"
#include "Core/store/HashOptional.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace ActionStates {

namespace {

constexpr auto s_raw = rawEnum<ActionState>({
    {ActionState::none, u"none"},
    {ActionState::waiting, u"waiting"},
    {ActionState::delegated, u"delegated"},
});

} // namespace

QString rawValue(ActionState state)
{
    return s_raw.raw(state);
}

std::optional<ActionState> fromRaw(const QString &raw)
{
    return s_raw.fromRaw(raw);
}

QString label(ActionState state)
{
    switch (state) {
    case ActionState::none:
        return QCoreApplication::translate("ActionState", "Nessuno stato");
    case ActionState::waiting:
        return QCoreApplication::translate("ActionState", "In attesa");
    case ActionState::delegated:
        return QCoreApplication::translate("ActionState", "Delegata");
    }
    // Reached only by a value outside the enumerators, which then reads as no state.
    return QCoreApplication::translate("ActionState", "Nessuno stato");
}

QString marker(ActionState state)
{
    switch (state) {
    case ActionState::none:
        return QString();
    case ActionState::waiting:
        return QStringLiteral("\u23F3");
    case ActionState::delegated:
        return QStringLiteral("\U0001F4E8");
    }
    return QString();
}

} // namespace ActionStates

namespace ActionFiles {

const QString &name(ActionFile file)
{
    static const QString notes = QStringLiteral("notes.md");
    static const QString myNotes = QStringLiteral("mynotes.md");
    return file == ActionFile::myNotes ? myNotes : notes;
}

} // namespace ActionFiles

void ActionItem::stampKeys()
{
    stampKeys(Dates::epochMSecs(meetingDate));
}

void ActionItem::stampKeys(qint64 meetingInstant)
{
    // The defaults of Keys stand in for a missing due date, so an ascending sort puts undated
    // actions last.
    const Keys none;
    dueMSecs.value = due.isValid() ? Dates::epochMSecs(due) : none.dueMSecs;
    // The readers of a line take four-digit years: the day fits.
    dueDay.value = due.isValid() ? qint32(due.toLocalTime().date().toJulianDay()) : none.dueDay;
    meetingMSecs.value = meetingInstant;
    keysStamped.value = true;
}

ActionItem::Keys ActionItem::sortKeys() const
{
    // Stamped keys are returned as they are: after a change to `due` or `meetingDate`, stamp again
    // or the old values come back.
    if (keysStamped.value)
        return {dueMSecs.value, meetingMSecs.value, dueDay.value};
    // Only the two dates feed the keys, so a bare item is enough. Stamping it sets keysStamped,
    // which ends the recursion after one step.
    ActionItem copy;
    copy.due = due;
    copy.meetingDate = meetingDate;
    copy.stampKeys();
    return copy.sortKeys();
}

QString ActionItem::id() const
{
    return meetingID + u'|' + file() + u'|' + QString::number(line);
}

QString ActionItem::body() const
{
    return ActionLine::body(text);
}

size_t qHash(const ActionItem &item, size_t seed) noexcept
{
    // Any field added here must also take part in operator==, or equal items could hash
    // differently.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.meetingID);
    seed = combine(seed, item.meetingTitle);
    seed = combine(seed, item.meetingDate);
    seed = hashOptional(item.folderName, seed);
    seed = combine(seed, item.file());
    seed = combine(seed, item.line);
    seed = combine(seed, item.text);
    seed = combine(seed, item.done);
    // Whether there is one, then the date, as for the optional fields.
    seed = combine(seed, item.due.isValid());
    if (item.due.isValid())
        seed = combine(seed, item.due);
    seed = combine(seed, item.hasTime);
    seed = combine(seed, item.owners);
    return combine(seed, ActionStates::rawValue(item.state));
}
