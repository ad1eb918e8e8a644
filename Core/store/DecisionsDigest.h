#pragma once

#include "Core/store/DecisionItem.h"
#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The decisions of one meeting.
struct DecisionGroup {
    QString id; // the meeting's id
    Meeting meeting;
    QList<DecisionItem> items; // in input order

    friend bool operator==(const DecisionGroup &, const DecisionGroup &) = default;
};

// The decision groups of one calendar month.
struct DecisionMonthBlock {
    QString key; // "Maggio 2025", "May 2025"
    QList<DecisionGroup> groups;

    friend bool operator==(const DecisionMonthBlock &, const DecisionMonthBlock &) = default;
};

// Arranges the store's decisions for the decisions page. Pure.
namespace DecisionsDigest {

// The decisions whose meeting is currently in the project (exact text); all of them without one.
[[nodiscard]] QList<DecisionItem> inFolder(
    const QList<DecisionItem> &decisions, const std::optional<QString> &folder, const QList<Meeting> &meetings);

// One group per meeting, in the order of each meeting's first decision; decisions of
// meetings not in the list are left out.
[[nodiscard]] QList<DecisionGroup> groupedByMeeting(const QList<DecisionItem> &decisions,
    const QList<Meeting> &meetings);

struct Split {
    QList<DecisionGroup> recent; // meeting at or after the cutoff
    QList<DecisionGroup> older;
};
[[nodiscard]] Split split(const QList<DecisionGroup> &groups, const QDateTime &cutoff);
// The cutoff between recent and older decisions: 90 calendar days before now.
[[nodiscard]] QDateTime recentCutoff(const QDateTime &now);

// Blocks by the month of each group's meeting, in the order each month first appears.
[[nodiscard]] QList<DecisionMonthBlock> monthly(const QList<DecisionGroup> &groups);

} // namespace DecisionsDigest
