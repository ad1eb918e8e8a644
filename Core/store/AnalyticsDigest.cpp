/*
 * Turns lists of meetings, actions and decisions into the sums, bars and slices of the statistics
 * page. range() fixes a half-open period around an anchor and the filters keep the entries dated
 * inside it. The breakdowns then add up whatever list they are handed, so the filtering has to
 * come first. histogram() steps its week and month bins out from the range's start and therefore
 * needs the same range the meetings were filtered with. capped() comes last, because it keeps the
 * leading slices and relies on their descending order. No state is kept between calls.
 */
#include "Core/store/AnalyticsDigest.h"

#include "Core/base/DateText.h"
#include "Core/base/TextKit.h"
#include "Core/store/DigestText.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

const QString dayPattern = QStringLiteral("d MMM");
const QString dayLongPattern = QStringLiteral("EEEE d MMMM");
const QString monthPattern = QStringLiteral("MMMM yyyy");
const QString weekdayPattern = QStringLiteral("EEE");
const QString timePattern = QStringLiteral("HH:mm");

// [start, end) in milliseconds; an invalid bound leaves the range empty.
struct Bounds {
    qint64 start = 0;
    qint64 end = 0;

    bool contains(qint64 at) const { return at >= start && at < end; }
};

Bounds boundsOf(const QDateTime &start, const QDateTime &end)
{
    // Zero for both bounds is an empty range, as no instant is both at least 0 and below 0.
    if (!start.isValid() || !end.isValid())
        return {};
    return {start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch()};
}

template <typename T, typename DateOf>
QList<T> within(const QList<T> &items, const AnalyticsRange &range, DateOf dateOf)
{
    const Bounds bounds = boundsOf(range.start, range.end);
    DigestText::EpochMSecs epoch;
    QList<T> out;
    for (const T &item : items) {
        const QDateTime &date = dateOf(item);
        // An entry without a valid date belongs to no period and is dropped here.
        if (date.isValid() && bounds.contains(epoch(date)))
            out.append(item);
    }
    return out;
}

double hoursOf(const Meeting &meeting)
{
    // Durations are in seconds: 5400 gives 1.5.
    return meeting.duration.value_or(0.0) / 3600.0;
}

// The meetings' instants and hours, for summing over several bins.
struct Timed {
    qint64 at = 0;
    double hours = 0;
};

// Converts each date once, so that filling several bins compares plain integers. Undated meetings
// are left out and can reach no bin.
QList<Timed> timed(const QList<Meeting> &meetings)
{
    DigestText::EpochMSecs epoch;
    QList<Timed> out;
    out.reserve(meetings.size());
    for (const Meeting &meeting : meetings)
        if (meeting.date.isValid())
            out.append({epoch(meeting.date), hoursOf(meeting)});
    return out;
}

// A meeting's whole duration goes to the bin that holds its date, and nothing is split at a
// boundary: two hours dated 23:30 all count for that day.
double hoursBetween(const QList<Timed> &meetings, const QDateTime &start, const QDateTime &end)
{
    const Bounds bounds = boundsOf(start, end);
    double total = 0;
    for (const Timed &meeting : meetings)
        if (bounds.contains(meeting.at))
            total += meeting.hours;
    return total;
}

// Equal keys keep their earlier order, so ties in a breakdown stay in order of first appearance.
template <typename T, typename Key> void stableSortDescending(QList<T> &list, Key key)
{
    std::stable_sort(list.begin(), list.end(), [&](const T &a, const T &b) { return key(a) > key(b); });
}

} // namespace

namespace AnalyticsDigest {

AnalyticsRange range(AnalyticsPeriod period, const QDateTime &anchor)
{
    const QDate day = DigestText::localDay(anchor);
    AnalyticsRange out;
    switch (period) {
    case AnalyticsPeriod::day:
        out.start = day.isValid() ? DigestText::startOf(day) : anchor;
        // The end is the start of the next calendar day, not 24 hours later, so a day on which the
        // clock changes keeps its real length. Fixed seconds serve only when the anchor gives no
        // valid day.
        out.end = day.isValid() ? DigestText::startOf(day.addDays(1)) : anchor.addSecs(86400);
        out.label = DigestText::capitalizedWords(DateText::format(out.start, dayLongPattern));
        break;
    case AnalyticsPeriod::week: {
        if (day.isValid()) {
            // Days run from 1 for Monday to 7 for Sunday, and adding 7 keeps the remainder from
            // going negative. For a Wednesday, a week starting on Monday gives (3 - 1 + 7) % 7 = 2
            // days back, and one starting on Sunday gives (3 - 7 + 7) % 7 = 3.
            const int back = (day.dayOfWeek() - DigestText::firstDayOfWeek() + 7) % 7;
            const QDate first = day.addDays(-back);
            out.start = DigestText::startOf(first);
            out.end = DigestText::startOf(first.addDays(7));
        } else {
            out.start = anchor;
            out.end = anchor.addSecs(604800);
        }
        // The end is exclusive, so the title names the day before it: a week from the 3rd to the
        // 10th reads 3 to 9.
        QDateTime last = DigestText::addCalendarDays(out.end, -1);
        if (!last.isValid())
            last = out.end;
        out.label
            = DateText::format(out.start, dayPattern) + QStringLiteral(" \u2013 ") + DateText::format(last, dayPattern);
        break;
    }
    case AnalyticsPeriod::month:
        if (day.isValid()) {
            const QDate first(day.year(), day.month(), 1);
            out.start = DigestText::startOf(first);
            // Adding a month to the 1st gives the next 1st whatever the month's length, and
            // December rolls over into January.
            out.end = DigestText::startOf(first.addMonths(1));
        } else {
            out.start = anchor;
            out.end = anchor.addSecs(2592000);
        }
        out.label = DigestText::capitalizedWords(DateText::format(out.start, monthPattern));
        break;
    }
    return out;
}

QList<Meeting> meetings(const QList<Meeting> &meetings, const AnalyticsRange &range)
{
    // The spelled-out return type matters: without it the lambda would return a copy of the date
    // for every entry.
    return within(meetings, range, [](const Meeting &m) -> const QDateTime & { return m.date; });
}

QList<ActionItem> actions(const QList<ActionItem> &actions, const AnalyticsRange &range)
{
    return within(actions, range, [](const ActionItem &a) -> const QDateTime & { return a.meetingDate; });
}

QList<DecisionItem> decisions(const QList<DecisionItem> &decisions, const AnalyticsRange &range)
{
    return within(decisions, range, [](const DecisionItem &d) -> const QDateTime & { return d.meetingDate; });
}

double hours(const QList<Meeting> &meetings)
{
    double total = 0;
    for (const Meeting &meeting : meetings)
        total += hoursOf(meeting);
    return total;
}

QString hoursLabel(double hours)
{
    // No number (or an absurd one) reads as no time rather than as garbage.
    constexpr double limit = 9.0e15; // minutes, well inside qint64 and exact in a double
    const double minutes = hours * 60.0;
    // Checked after the multiplication, so hours that overflow to infinity only here are caught
    // too.
    if (!std::isfinite(minutes))
        return QStringLiteral("0m");
    // Rounding to whole minutes comes before the split into hours, so 1.999 hours is 120 minutes
    // and reads "2h", not "1h 60m". The clamp must precede the cast, since converting a double
    // outside the range of qint64 is undefined.
    const qint64 m = qint64(std::round(std::clamp(minutes, -limit, limit)));
    if (m < 60) {
        // Some time that rounds to nothing is told apart from none: 0.005 hours is 0.3 minutes and
        // reads "<1m".
        if (m == 0 && hours > 0)
            return QStringLiteral("<1m");
        return QString::number(m) + QLatin1Char('m');
    }
    const qint64 whole = m / 60;
    const qint64 rest = m % 60;
    if (rest == 0)
        return QString::number(whole) + QLatin1Char('h');
    return QString::number(whole) + QStringLiteral("h ") + QString::number(rest) + QLatin1Char('m');
}

QList<AnalyticsBin> histogram(const QList<Meeting> &meetings, AnalyticsPeriod period, const AnalyticsRange &range)
{
    QList<AnalyticsBin> bins;
    switch (period) {
    case AnalyticsPeriod::day: {
        QList<Meeting> sorted = meetings;
        // Meetings with the same time keep their input order, and the ids are given after sorting,
        // so they follow the bars from left to right.
        std::stable_sort(sorted.begin(), sorted.end(), [](const Meeting &a, const Meeting &b) {
            return a.date < b.date;
        });
        bins.reserve(sorted.size());
        for (qsizetype i = 0; i < sorted.size(); ++i)
            bins.append({int(i), DateText::format(sorted.at(i).date, timePattern), hoursOf(sorted.at(i))});
        break;
    }
    case AnalyticsPeriod::week: {
        const QList<Timed> times = timed(meetings);
        bins.reserve(7);
        // Seven bars come out even when no meeting falls on a day. Stepping by calendar days keeps
        // the bins on day boundaries across a clock change.
        for (int i = 0; i < 7; ++i) {
            QDateTime start = DigestText::addCalendarDays(range.start, i);
            if (!start.isValid())
                start = range.start;
            QDateTime end = DigestText::addCalendarDays(start, 1);
            // With equal bounds the bin is empty and counts 0 hours.
            if (!end.isValid())
                end = start;
            bins.append({i, DateText::format(start, weekdayPattern), hoursBetween(times, start, end)});
        }
        break;
    }
    case AnalyticsPeriod::month: {
        if (!range.start.isValid() || !range.end.isValid())
            break;
        const QList<Timed> times = timed(meetings);
        QDateTime cursor = range.start;
        int id = 0;
        // The last bar takes what is left of the month: 31 days give bars from the 1st, 8th, 15th,
        // 22nd and 29th, the last covering three days, while 28 days give four full bars.
        while (cursor < range.end) {
            QDateTime end = DigestText::addCalendarDays(cursor, 7);
            if (!end.isValid() || end > range.end)
                end = range.end;
            if (end <= cursor) // cannot move on: stop rather than loop
                break;
            bins.append({id, DateText::format(cursor, dayPattern), hoursBetween(times, cursor, end)});
            cursor = end;
            ++id;
        }
        break;
    }
    }
    return bins;
}

QList<AnalyticsSlice> byClient(const QList<Meeting> &meetings)
{
    struct Total {
        QString key;
        double hours = 0;
        int count = 0;
    };
    QList<Total> totals;
    // Maps a key to its index in totals. The list keeps the order of first appearance, which a
    // QHash does not, and an index stays valid when appending moves the list's elements.
    QHash<QString, qsizetype> position;
    for (const Meeting &meeting : meetings) {
        // A missing folder name and an empty one share this key and so end up in one slice.
        const QString key = meeting.folderName.value_or(QString());
        auto found = position.constFind(key);
        if (found == position.constEnd()) {
            found = position.insert(key, totals.size());
            totals.append({key, 0, 0});
        }
        // This reference must be taken after the append above, which may reallocate the list.
        Total &total = totals[*found];
        total.hours += hoursOf(meeting);
        total.count += 1;
    }
    QList<AnalyticsSlice> slices;
    slices.reserve(totals.size());
    for (const Total &total : totals) {
        const QString label
            = total.key.isEmpty() ? QCoreApplication::translate("AnalyticsDigest", "Senza progetto") : total.key;
        slices.append(
            {label, total.hours, hoursLabel(total.hours) + QStringLiteral(" \u00B7 ") + QString::number(total.count)});
    }
    stableSortDescending(slices, [](const AnalyticsSlice &s) { return s.value; });
    return slices;
}

QList<AnalyticsSlice> byPerson(const QList<ActionItem> &actions, const Canonical &canonical)
{
    QList<std::pair<QString, int>> counts;
    QHash<QString, qsizetype> position;
    for (const ActionItem &action : actions) {
        if (action.done)
            continue;
        for (const QString &owner : action.owners) {
            // An empty `canonical` leaves the owner's name as written. Trimming comes after the
            // mapping, so a mapping to blanks is skipped as well.
            const QString name = TextKit::trimSpacesAndTabs(canonical ? canonical(owner) : owner);
            if (name.isEmpty())
                continue;
            auto found = position.constFind(name);
            if (found == position.constEnd()) {
                found = position.insert(name, counts.size());
                counts.append({name, 0});
            }
            // Counted once per listed owner, so one open action with two different owners adds 1
            // to each, and the slices can sum to more than the number of actions.
            counts[*found].second += 1;
        }
    }
    QList<AnalyticsSlice> slices;
    slices.reserve(counts.size());
    for (const auto &[name, count] : counts)
        slices.append({name, double(count), QString::number(count)});
    stableSortDescending(slices, [](const AnalyticsSlice &s) { return s.value; });
    return slices;
}

QList<AnalyticsSlice> capped(const QList<AnalyticsSlice> &slices, int max)
{
    const qsizetype keep = std::max(max, 0);
    // One slice beyond the limit is let through, since replacing it with a rest entry would save
    // no room. With a max of 5, six slices come back unchanged and seven become five plus the
    // rest.
    if (slices.size() <= keep + 1)
        return slices;
    QList<AnalyticsSlice> out = slices.first(keep);
    double rest = 0;
    for (qsizetype i = keep; i < slices.size(); ++i)
        rest += slices.at(i).value;
    // The text comes from hoursLabel(), so the values summed here are read as hours.
    out.append({QCoreApplication::translate("AnalyticsDigest", "Altri"), rest, hoursLabel(rest)});
    return out;
}

} // namespace AnalyticsDigest
