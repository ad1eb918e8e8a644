#include "ui/home/AnalyticsViewModel.h"

#include "Core/base/Clock.h"
#include "Core/store/MeetingStore.h"
#include "ui/home/ChartGeometry.h"
#include "ui/theme/ThemeManager.h"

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
    connect(&m_store, &MeetingStore::meetingsChanged, this, &AnalyticsViewModel::recompute);
    connect(&m_store, &MeetingStore::actionsChanged, this, &AnalyticsViewModel::recompute);
    connect(&m_store, &MeetingStore::decisionsChanged, this, &AnalyticsViewModel::recompute);
    // The people's canonical names come from the groups.
    connect(&m_store, &MeetingStore::personGroupsChanged, this, &AnalyticsViewModel::recompute);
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
        moved = local.addDays(7LL * steps);
        break;
    case AnalyticsPeriod::month:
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

void AnalyticsViewModel::appear()
{
    m_store.reloadActions();
    m_store.reloadDecisions();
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
    colour.setAlphaF(static_cast<float>(std::max(0.92 - 0.14 * static_cast<double>(position), 0.22)));
    return colour;
}

QVariantList AnalyticsViewModel::rows(const QList<AnalyticsSlice> &slices, const QList<QColor> &dots)
{
    QList<double> values;
    values.reserve(slices.size());
    for (const AnalyticsSlice &slice : slices)
        values.append(slice.value);
    const double scale = ChartGeometry::scaleOf(values);
    QVariantList out;
    for (qsizetype i = 0; i < slices.size() && i < maxRows; ++i) {
        BreakdownRow row;
        row.label = slices[i].label;
        row.text = slices[i].text;
        row.fraction = std::clamp(slices[i].value / scale, 0.0, 1.0);
        row.dot = dots.value(i);
        out.append(QVariant::fromValue(row));
    }
    return out;
}

void AnalyticsViewModel::recompute()
{
    m_range = AnalyticsDigest::range(m_period, m_anchor);
    const QList<Meeting> meetings = AnalyticsDigest::meetings(m_store.meetings(), m_range);
    const QList<ActionItem> actions = AnalyticsDigest::actions(m_store.actions(), m_range);
    const QList<DecisionItem> decisions = AnalyticsDigest::decisions(m_store.decisions(), m_range);
    const double hours = AnalyticsDigest::hours(meetings);

    m_hoursText = AnalyticsDigest::hoursLabel(hours);
    m_meetingCount = static_cast<int>(meetings.size());
    m_decisionCount = static_cast<int>(decisions.size());
    m_open = static_cast<int>(std::ranges::count_if(actions, [](const ActionItem &a) { return !a.done; }));
    m_closed = static_cast<int>(actions.size()) - m_open;

    m_bins = meetings.isEmpty() ? QList<AnalyticsBin>() : AnalyticsDigest::histogram(meetings, m_period, m_range);
    m_binsForQml.clear();
    for (const AnalyticsBin &bin : std::as_const(m_bins))
        m_binsForQml.append(
            QVariant::fromValue(ChartBin{bin.label, bin.value, AnalyticsDigest::hoursLabel(bin.value)}));

    m_projects = AnalyticsDigest::capped(AnalyticsDigest::byClient(meetings), maxProjects);
    QList<QColor> colours;
    m_donutValues.clear();
    m_donutColors.clear();
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        colours.append(sliceColor(i));
        m_donutValues.append(m_projects[i].value);
        m_donutColors.append(colours.last());
    }
    m_projectRows = rows(m_projects, colours);

    m_people = m_store.actionsByPerson(actions);
    m_peopleRows = rows(m_people, {});
    Q_EMIT changed();
}
