#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

enum class AnalyticsPeriod { day, week, month };

// One period in time: [start, end), with its title.
struct AnalyticsRange {
    QDateTime start;
    QDateTime end; // exclusive
    QString label;

    friend bool operator==(const AnalyticsRange &, const AnalyticsRange &) = default;
};

// One bar of the hours histogram.
struct AnalyticsBin {
    int id = 0; // position, from 0
    QString label;
    double value = 0; // hours

    friend bool operator==(const AnalyticsBin &, const AnalyticsBin &) = default;
};

// One entry of a breakdown by project or by person.
struct AnalyticsSlice {
    QString label;
    double value = 0; // hours (projects) or open actions (people)
    QString text; // the value as shown

    friend bool operator==(const AnalyticsSlice &, const AnalyticsSlice &) = default;
};

// The figures of the statistics page, computed from the store's lists. Pure; the date labels
// use the interface's locale (decided once per process) and the local time zone.
namespace AnalyticsDigest {

// The day, week (from the locale's first weekday) or month that holds the anchor.
[[nodiscard]] AnalyticsRange range(AnalyticsPeriod period, const QDateTime &anchor);

// The entries dated in [start, end), in input order.
[[nodiscard]] QList<Meeting> meetings(const QList<Meeting> &meetings, const AnalyticsRange &range);
[[nodiscard]] QList<ActionItem> actions(const QList<ActionItem> &actions, const AnalyticsRange &range);
[[nodiscard]] QList<DecisionItem> decisions(const QList<DecisionItem> &decisions, const AnalyticsRange &range);

// The sum of the durations in hours; a meeting without one counts 0.
[[nodiscard]] double hours(const QList<Meeting> &meetings);
// "0m", "<1m", "45m", "2h", "2h 5m".
[[nodiscard]] QString hoursLabel(double hours);

// Day: one bar per meeting by time; week: 7 daily bars; month: bars of 7 days.
[[nodiscard]] QList<AnalyticsBin> histogram(
    const QList<Meeting> &meetings, AnalyticsPeriod period, const AnalyticsRange &range);

// Hours and meeting count per project ("Senza progetto" for none), most hours first.
[[nodiscard]] QList<AnalyticsSlice> byClient(const QList<Meeting> &meetings);

using Canonical = std::function<QString(const QString &owner)>;
// Open actions per owner, counted under `canonical` of the owner, most first.
[[nodiscard]] QList<AnalyticsSlice> byPerson(const QList<ActionItem> &actions, const Canonical &canonical);

// The first `max` slices and "Altri" for the rest, when more than max + 1 are given.
[[nodiscard]] QList<AnalyticsSlice> capped(const QList<AnalyticsSlice> &slices, int max);

} // namespace AnalyticsDigest
