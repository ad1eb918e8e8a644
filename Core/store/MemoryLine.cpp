#include "Core/store/MemoryLine.h"

#include "Core/base/TextKit.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ProfileView.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

constexpr int maxCharacters = 72;

// Only open actions with an owner give a memory line.
bool isOpen(const ActionItem &action)
{
    return !action.done && !action.owners.isEmpty();
}

// The first, in the store's order, of the matching open actions of the newest meeting: what a
// stable newest-first sort would put on top, found in one pass without copying the actions.
template <typename Matches> const ActionItem *newestOpen(const QList<ActionItem> &actions, Matches matches)
{
    const ActionItem *best = nullptr;
    qint64 bestKey = 0;
    for (const ActionItem &action : actions) {
        if (!isOpen(action) || !matches(action))
            continue;
        // The instant the store took when it read the action: no zone look-up per action.
        const qint64 key
            = action.meetingDate.isValid() ? action.sortKeys().meetingMSecs : std::numeric_limits<qint64>::min();
        if (!best || key > bestKey) {
            best = &action;
            bestKey = key;
        }
    }
    return best;
}

const ActionItem *openAction(const QList<ActionItem> &actions, const Meeting &meeting)
{
    for (const ActionItem &action : actions)
        if (isOpen(action) && action.meetingID == meeting.id)
            return &action;
    if (!meeting.folderName)
        return nullptr;
    return newestOpen(actions, [&meeting](const ActionItem &action) {
        return action.folderName && *action.folderName == *meeting.folderName;
    });
}

// Whether the sentence speaks to the user: the first owner is the user, or there is none.
bool isMine(const MeetingStore &store, const ActionItem &action)
{
    if (action.owners.isEmpty())
        return true;
    const auto &profile = store.services().profile;
    return profile && profile->matchesMe(action.owners.constFirst());
}

MemoryLine::Line lineOf(const ActionItem &action, const QString &text)
{
    return MemoryLine::Line{text,
        action.meetingID,
        action.file(),
        action.line,
        action.folderName.value_or(action.meetingTitle),
        action.folderName};
}

} // namespace

namespace MemoryLine {

std::optional<Line> todayWithAPast(const MeetingStore &store, const QList<CalEvent> &events, const QDateTime &now)
{
    if (!now.isValid())
        return std::nullopt;
    // Only the next event of today counts, the first listed among those of one start. A series
    // that repeats every second lists thousands: one pass, nothing copied, no zone conversions.
    const QDate today = now.toLocalTime().date();
    const QDateTime dayStart = today.startOfDay();
    const QDateTime dayEnd = today.addDays(1).startOfDay();
    const CalEvent *next = nullptr;
    for (const CalEvent &event : events) {
        if (event.start.isValid() && event.start >= dayStart && event.start < dayEnd && event.end > now
            && (!next || event.start < next->start))
            next = &event;
    }
    if (!next)
        return std::nullopt;
    const CalEvent &event = *next;

    const QList<Meeting> related = store.relatedMeetings(event.title, event.id, std::nullopt, 1);
    if (related.isEmpty())
        return std::nullopt;
    const Meeting &meeting = related.constFirst();

    if (const ActionItem *action = openAction(store.actions(), meeting)) {
        const QString body = shorten(action->body());
        const QString text = isMine(store, *action)
            ? QCoreApplication::translate("MemoryLine", "Oggi ci torni. Avevi promesso: %1").arg(body)
            : QCoreApplication::translate("MemoryLine", "Oggi ci torni. L'ultima volta toccava a %1: %2")
                  .arg(action->owners.constFirst(), body);
        return lineOf(*action, text);
    }

    const std::optional<qint64> days = daysAgo(meeting.date, now);
    if (!days || *days <= 1)
        return std::nullopt;
    // The count stays outside the call: lupdate does not get past template arguments inside it.
    const int count = int(std::min<qint64>(*days, std::numeric_limits<int>::max()));
    const QString text = QCoreApplication::translate("MemoryLine",
        "Oggi ci torni: l'ultima riunione è di %n giorni fa.",
        nullptr,
        count);
    return Line{text,
        meeting.id,
        std::nullopt,
        std::nullopt,
        meeting.folderName.value_or(meeting.title),
        meeting.folderName};
}

std::optional<Line> lastOpenPromise(const MeetingStore &store)
{
    const ActionItem *newest = newestOpen(store.actions(), [](const ActionItem &) { return true; });
    if (!newest)
        return std::nullopt;
    const ActionItem &action = *newest;
    const QString body = shorten(action.body());
    const QString text = isMine(store, action)
        ? QCoreApplication::translate("MemoryLine", "Nell'ultima riunione avevi promesso: %1").arg(body)
        : QCoreApplication::translate("MemoryLine", "Nell'ultima riunione toccava a %1: %2")
              .arg(action.owners.constFirst(), body);
    return lineOf(action, text);
}

QString shorten(const QString &text)
{
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(text);
    if (TextKit::graphemeCount(trimmed) <= maxCharacters)
        return trimmed;
    QString cut = TextKit::graphemePrefix(trimmed, maxCharacters);
    const qsizetype space = cut.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        cut.truncate(space);
    QStringList pieces = cut.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // No unclosed parenthesis left dangling at the end.
    if (!pieces.isEmpty() && pieces.constLast().contains(QLatin1Char('('))
        && !pieces.constLast().contains(QLatin1Char(')')))
        pieces.removeLast();
    return TextKit::trimSpacesAndTabs(pieces.join(QLatin1Char(' '))) + QStringLiteral("\u2026");
}

std::optional<qint64> daysAgo(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid() || !now.isValid())
        return std::nullopt;
    const QDateTime from = date.toLocalTime();
    const QDateTime to = now.toLocalTime();
    qint64 days = from.date().daysTo(to.date());
    // Whole days only: the same wall-clock time must have come round.
    if (days > 0 && from.addDays(days) > to)
        --days;
    else if (days < 0 && from.addDays(days) < to)
        ++days;
    return days;
}

} // namespace MemoryLine
