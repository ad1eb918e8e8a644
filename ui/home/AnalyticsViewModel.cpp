/*
 * Turns the store's meetings, actions and decisions into the figures, chart bins and ranked rows
 * of one period around an anchor date. Changes of period, anchor, theme colours or store rows lead
 * to recompute(), which finds the range's items by binary search and either computes at once or,
 * for a large range, hands the work to a background run. Both ways end in show(), which replaces
 * the displayed state and emits changed(). A generation number discards results that were
 * overtaken, and at most one background run is under way at a time.
 */
#include "ui/home/AnalyticsViewModel.h"

#include "Core/base/Clock.h"
#include "Core/base/TextKit.h"
#include "Core/store/DigestText.h"
#include "Core/store/MeetingStore.h"
#include "ui/home/ChartGeometry.h"
#include "ui/theme/ThemeManager.h"

#include "ui/actions/OffThread.h"

#include <algorithm>

AnalyticsViewModel::AnalyticsViewModel(QObject *parent)
    : AnalyticsViewModel(MeetingStore::shared(), Clock::shared(), &ThemeManager::shared(), parent)
{
}

AnalyticsViewModel::AnalyticsViewModel(MeetingStore &store, Clock &clock, ThemeManager *theme, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_theme(theme)
    , m_anchor(clock.now().toLocalTime())
{
    // Only the rows of the range are looked at: a change elsewhere costs two searches.
    connect(&m_store, &MeetingStore::meetingRowsChanged, this, &AnalyticsViewModel::recompute);
    connect(&m_store, &MeetingStore::actionRowsChanged, this, &AnalyticsViewModel::recompute);
    connect(&m_store, &MeetingStore::decisionRowsChanged, this, &AnalyticsViewModel::recompute);
    // The people's canonical names come from the groups.
    connect(&m_store, &MeetingStore::personGroupsChanged, this, &AnalyticsViewModel::recompute);
    // Slice colours are stored in the donut and row lists, not looked up when drawn, so a theme
    // change has to rebuild them. The theme may be null, in which case accent() falls back to
    // blue.
    if (m_theme)
        connect(m_theme, &ThemeManager::coloursChanged, this, &AnalyticsViewModel::recompute);
    recompute();
}

void AnalyticsViewModel::setPeriod(AnalyticsPeriod period)
{
    if (period == m_period)
        return;
    m_period = period;
    recompute();
}

QString AnalyticsViewModel::periodName() const
{
    switch (m_period) {
    case AnalyticsPeriod::day:
        return QStringLiteral("day");
    case AnalyticsPeriod::week:
        return QStringLiteral("week");
    case AnalyticsPeriod::month:
        return QStringLiteral("month");
    }
    return QStringLiteral("week");
}

void AnalyticsViewModel::setPeriodName(const QString &name)
{
    // An unknown name matches no branch and leaves the period as it was.
    if (name == QLatin1StringView("day"))
        setPeriod(AnalyticsPeriod::day);
    else if (name == QLatin1StringView("week"))
        setPeriod(AnalyticsPeriod::week);
    else if (name == QLatin1StringView("month"))
        setPeriod(AnalyticsPeriod::month);
}

void AnalyticsViewModel::shift(int steps)
{
    // Local wall time, so that a month after 31 January is the last day of February here and the
    // time of day survives a change of daylight saving time.
    const QDateTime local = m_anchor.toLocalTime();
    QDateTime moved;
    switch (m_period) {
    case AnalyticsPeriod::day:
        moved = local.addDays(steps);
        break;
    case AnalyticsPeriod::week:
        // The long long factor makes the product 64-bit, so a large step count does not overflow
        // an int.
        moved = local.addDays(7LL * steps);
        break;
    case AnalyticsPeriod::month:
        // The clamp to a shorter month is not undone by stepping back: 31 January 2023 moves to 28
        // February, and one step back gives 28 January.
        moved = local.addMonths(steps);
        break;
    }
    if (!moved.isValid())
        return;
    m_anchor = moved;
    recompute();
}

void AnalyticsViewModel::today()
{
    m_anchor = m_clock.now().toLocalTime();
    recompute();
}

void AnalyticsViewModel::lookAhead()
{
    m_look.ahead(&m_store);
}

void AnalyticsViewModel::appear()
{
    m_look.drawn(&m_store);
}

QString AnalyticsViewModel::meetingsCaption() const
{
    return m_meetingCount == 1 ? tr("incontro") : tr("incontri");
}

QString AnalyticsViewModel::decisionsCaption() const
{
    return m_decisionCount == 1 ? tr("decisione") : tr("decisioni");
}

QString AnalyticsViewModel::hoursTitle() const
{
    return m_period == AnalyticsPeriod::day ? tr("Incontri del giorno") : tr("Ore in incontro");
}

QColor AnalyticsViewModel::accent() const
{
    return m_theme ? m_theme->accent() : QColor(Qt::blue);
}

QColor AnalyticsViewModel::sliceColor(qsizetype position) const
{
    QColor colour = accent();
    // Each rank loses 0.14 of opacity: 0.92, 0.78, 0.64 and so on, reaching 0.22 at position 5.
    // The floor holds later slices there; position 6 would otherwise be at 0.08.
    colour.setAlphaF(static_cast<float>(std::max(0.92 - 0.14 * static_cast<double>(position), 0.22)));
    return colour;
}

QVariantList AnalyticsViewModel::rows(const QList<AnalyticsSlice> &slices, const QList<QColor> &dots)
{
    QList<double> values;
    values.reserve(slices.size());
    for (const AnalyticsSlice &slice : slices)
        values.append(slice.value);
    // The scale is taken from the whole list, before the cut to maxRows. With a scale of 6, values
    // 6 and 3 give bars of 1.0 and 0.5.
    const double scale = ChartGeometry::scaleOf(values);
    QVariantList out;
    for (qsizetype i = 0; i < slices.size() && i < maxRows; ++i) {
        BreakdownRow row;
        row.label = slices[i].label;
        row.text = slices[i].text;
        row.fraction = std::clamp(slices[i].value / scale, 0.0, 1.0);
        // value() returns an invalid colour past the end of the list, so callers may pass fewer
        // dots than slices, or none as the people's rows do.
        row.dot = dots.value(i);
        out.append(QVariant::fromValue(row));
    }
    return out;
}

namespace {

// The items of a list the store keeps newest first whose instant falls in [start, end): found
// by two searches, not a walk over the library.
template <typename T, typename InstantOf>
QList<T> within(const QList<T> &items, qint64 start, qint64 end, InstantOf instantOf)
{
    // Both searches rely on the newest-first order; on an unsorted list the result would be
    // meaningless. For instants 90, 70, 50, 30 with start 40 and end 80, the first search stops at
    // 70, the second at 30, and mid(1, 2) returns 70 and 50. An item exactly at start is in, one
    // exactly at end is out.
    const auto first
        = std::partition_point(items.cbegin(), items.cend(), [&](const T &item) { return instantOf(item) >= end; });
    const auto last
        = std::partition_point(first, items.cend(), [&](const T &item) { return instantOf(item) >= start; });
    return items.mid(first - items.cbegin(), last - first);
}

} // namespace

// Static and fed only by its arguments, so the same code serves the direct path and the worker.
// Keep it free of member access: the worker runs while the view model may be changing.
AnalyticsViewModel::Figures AnalyticsViewModel::figures(const QList<Meeting> &meetings,
    const QList<ActionItem> &actions,
    const QList<DecisionItem> &decisions,
    AnalyticsPeriod period,
    const AnalyticsRange &range,
    const QHash<QString, QString> &aliasMap)
{
    Figures out;
    out.hours = AnalyticsDigest::hours(meetings);
    out.meetings = int(meetings.size());
    out.decisions = int(decisions.size());
    out.open = int(std::ranges::count_if(actions, [](const ActionItem &a) { return !a.done; }));
    out.closed = int(actions.size()) - out.open;
    out.bins = meetings.isEmpty() ? QList<AnalyticsBin>() : AnalyticsDigest::histogram(meetings, period, range);
    out.projects = AnalyticsDigest::capped(AnalyticsDigest::byClient(meetings), maxProjects);
    // The alias map is keyed by folded names. An owner without an entry is counted under the name
    // as written.
    out.people = AnalyticsDigest::byPerson(actions,
        [&aliasMap](const QString &owner) { return aliasMap.value(TextKit::fold(owner), owner); });
    return out;
}

void AnalyticsViewModel::recompute()
{
    m_range = AnalyticsDigest::range(m_period, m_anchor);
    // Raised on each call, including those answered directly, so a background run started earlier
    // can no longer overwrite newer figures.
    ++m_generation;
    // Without a valid range there are no bounds to search by; empty figures replace the old ones
    // instead of leaving them under a new period.
    if (!m_range.start.isValid() || !m_range.end.isValid()) {
        show(figures({}, {}, {}, m_period, m_range, {}));
        return;
    }
    const qint64 start = m_range.start.toMSecsSinceEpoch();
    const qint64 end = m_range.end.toMSecsSinceEpoch();
    DigestText::EpochMSecs epoch;
    const auto meetingAt = [&epoch](const Meeting &m) { return epoch(m.date); };
    const auto decisionAt = [&epoch](const DecisionItem &d) { return epoch(d.meetingDate); };
    const auto actionAt = [](const ActionItem &a) {
        // An undated action counts as older than any range and is left out. The search holds only
        // if such actions stand last in the store's list.
        return a.meetingDate.isValid() ? a.sortKeys().meetingMSecs : std::numeric_limits<qint64>::min();
    };
    const QList<Meeting> meetings = within(m_store.meetings(), start, end, meetingAt);
    const QList<ActionItem> actions = within(m_store.actions(), start, end, actionAt);
    const QList<DecisionItem> decisions = within(m_store.decisions(), start, end, decisionAt);
    // The limit applies to the items in the range, not to the whole library: with the default,
    // 4000 items are still computed here and 4001 go to the worker.
    if (meetings.size() + actions.size() + decisions.size() <= m_syncLimit) {
        show(figures(meetings, actions, decisions, m_period, m_range, m_store.personAliasMap()));
        return;
    }
    // A range that holds much: the page keeps its figures until these are worked out.
    const bool wasBusy = busy();
    // Changes during a run only set a flag, so several of them cost one further run, which reads
    // the state as it is by then.
    if (m_running)
        m_pending = true;
    else
        run();
    if (busy() != wasBusy)
        Q_EMIT busyChanged();
}

void AnalyticsViewModel::run()
{
    // The lists, period and range are captured when the run starts, so later changes do not reach
    // it. The generation noted here tells on return whether they happened.
    m_running = true;
    m_pending = false;
    const quint64 generation = m_generation;
    // The store's lists are shared with the worker, not copied.
    offThread(
        this,
        [meetings = m_store.meetings(),
            actions = m_store.actions(),
            decisions = m_store.decisions(),
            aliasMap = m_store.personAliasMap(),
            period = m_period,
            range = m_range] {
            // The worker searches the full lists again with the captured range, using its own
            // epoch converter instead of sharing one with the caller.
            const qint64 start = range.start.toMSecsSinceEpoch();
            const qint64 end = range.end.toMSecsSinceEpoch();
            DigestText::EpochMSecs epoch;
            return figures(within(meetings, start, end, [&epoch](const Meeting &m) { return epoch(m.date); }),
                within(actions,
                    start,
                    end,
                    [](const ActionItem &a) {
                        return a.meetingDate.isValid() ? a.sortKeys().meetingMSecs : std::numeric_limits<qint64>::min();
                    }),
                within(decisions, start, end, [&epoch](const DecisionItem &d) { return epoch(d.meetingDate); }),
                period,
                range,
                aliasMap);
        },
        [this, generation](const Figures &result) {
            // Cleared first, as run() sets it again if a change is waiting. Say a run began at
            // generation 7 and a large recompute made it 8: the result of 7 is dropped, a second
            // run starts, and its result is shown. busyChanged comes only after that last run, so
            // the page sees one busy stretch.
            m_running = false;
            if (generation == m_generation)
                show(result);
            if (m_pending)
                run();
            if (!busy())
                Q_EMIT busyChanged();
        });
}

// All fields are replaced before the single changed() at the end, so a binding does not read new
// counts beside old charts.
void AnalyticsViewModel::show(const Figures &result)
{
    m_hoursText = AnalyticsDigest::hoursLabel(result.hours);
    m_meetingCount = result.meetings;
    m_decisionCount = result.decisions;
    m_open = result.open;
    m_closed = result.closed;

    m_bins = result.bins;
    m_binsForQml.clear();
    // as_const keeps the loop from detaching the list, which shares its data with the result.
    for (const AnalyticsBin &bin : std::as_const(m_bins))
        m_binsForQml.append(
            QVariant::fromValue(ChartBin{bin.label, bin.value, AnalyticsDigest::hoursLabel(bin.value)}));

    m_projects = result.projects;
    QList<QColor> colours;
    m_donutValues.clear();
    m_donutColors.clear();
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        // One colour per slice feeds both the donut and the dot of its row, which keeps the legend
        // in step with the chart.
        colours.append(sliceColor(i));
        m_donutValues.append(m_projects[i].value);
        m_donutColors.append(colours.last());
    }
    m_projectRows = rows(m_projects, colours);

    m_people = result.people;
    m_peopleRows = rows(m_people, {});
    Q_EMIT changed();
}
