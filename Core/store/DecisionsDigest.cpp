/*
 * Filters, groups and splits the decisions for display, working on the lists passed in. Decisions
 * carry a meeting id, which is looked up in the meeting list so that the meeting's present data is
 * used. groupedByMeeting() makes the groups that split() and monthly() then distribute, and each
 * step keeps the order of its input.
 */
#include "Core/store/DecisionsDigest.h"

#include "Core/base/DateText.h"
#include "Core/store/DigestText.h"
#include "Core/store/MeetingStore.h"

#include <QHash>

namespace {

// Meeting id to its position in the list; the first of two equal ids wins.
QHash<QString, qsizetype> lookup(const QList<Meeting> &meetings)
{
    QHash<QString, qsizetype> out;
    out.reserve(meetings.size());
    for (qsizetype i = 0; i < meetings.size(); ++i)
        if (!out.contains(meetings.at(i).id))
            out.insert(meetings.at(i).id, i);
    return out;
}

} // namespace

namespace DecisionsDigest {

// Without a folder the list comes back untouched, including decisions whose meeting is not in the
// list; with one, those are dropped.
QList<DecisionItem> inFolder(
    const QList<DecisionItem> &decisions, const std::optional<QString> &folder, const QList<Meeting> &meetings)
{
    if (!folder)
        return decisions;
    const QHash<QString, qsizetype> byID = lookup(meetings);
    QList<DecisionItem> out;
    for (const DecisionItem &decision : decisions) {
        const auto found = byID.constFind(decision.meetingID);
        if (found == byID.constEnd())
            continue;
        // The meeting's present project decides, not the one recorded with the decision.
        const std::optional<QString> &project = meetings.at(*found).folderName;
        if (project && *project == *folder)
            out.append(decision);
    }
    return out;
}

// Decisions of meetings A, B, A give two groups, A with two items and B with one. groupOf stores
// positions rather than references, because appending to groups can move its elements.
QList<DecisionGroup> groupedByMeeting(const QList<DecisionItem> &decisions, const QList<Meeting> &meetings)
{
    const QHash<QString, qsizetype> byID = lookup(meetings);
    QList<DecisionGroup> groups;
    QHash<QString, qsizetype> groupOf;
    for (const DecisionItem &decision : decisions) {
        const auto found = byID.constFind(decision.meetingID);
        if (found == byID.constEnd())
            continue;
        const auto group = groupOf.constFind(decision.meetingID);
        if (group != groupOf.constEnd()) {
            groups[*group].items.append(decision);
            continue;
        }
        groupOf.insert(decision.meetingID, groups.size());
        groups.append({decision.meetingID, meetings.at(*found), {decision}});
    }
    return groups;
}

Split split(const QList<DecisionGroup> &groups, const QDateTime &cutoff)
{
    Split out;
    DigestText::EpochMSecs epoch;
    const qint64 limit = epoch(cutoff);
    for (const DecisionGroup &group : groups) {
        // A meeting exactly at the cutoff is recent. The validity test sends undated meetings to
        // older even if the cutoff is invalid too, when both would convert to the same smallest
        // value.
        if (group.meeting.date.isValid() && epoch(group.meeting.date) >= limit)
            out.recent.append(group);
        else
            out.older.append(group);
    }
    return out;
}

QDateTime recentCutoff(const QDateTime &now)
{
    const QDateTime cutoff = DigestText::addCalendarDays(now, -90);
    // An invalid now would give an invalid cutoff, so a real date takes its place.
    return cutoff.isValid() ? cutoff : MeetingStore::distantPast();
}

QList<DecisionMonthBlock> monthly(const QList<DecisionGroup> &groups)
{
    QList<DecisionMonthBlock> blocks;
    QHash<QString, qsizetype> blockOf;
    // The label depends on the month alone: format each month once.
    QHash<qint64, QString> labelOf;
    for (const DecisionGroup &group : groups) {
        const QDate day = DigestText::localDay(group.meeting.date);
        // Twelve per year keeps neighbouring months apart: December 2024 is 24300, January 2025 is
        // 24301. Undated meetings share key 0.
        const qint64 month = day.isValid() ? qint64(day.year()) * 12 + day.month() : 0;
        auto label = labelOf.constFind(month);
        if (label == labelOf.constEnd())
            label = labelOf.insert(month,
                DigestText::capitalizedWords(DateText::format(group.meeting.date, QStringLiteral("LLLL yyyy"))));
        // Blocks are found by label, so a month that turns up again later joins its earlier block
        // instead of starting a second one.
        const auto block = blockOf.constFind(*label);
        if (block != blockOf.constEnd()) {
            blocks[*block].groups.append(group);
            continue;
        }
        blockOf.insert(*label, blocks.size());
        blocks.append({*label, {group}});
    }
    return blocks;
}

} // namespace DecisionsDigest
