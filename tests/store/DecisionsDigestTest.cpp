/*
 * Checks how flat lists of decisions and meetings are turned into digests: by project, by meeting,
 * around a cutoff date, by month, and published notes by project. The records stay in memory, so
 * the inputs are plain lists whose order matters. Expected results are mostly compared as lists of
 * ids, which checks membership and order in one step. Month names depend on the process-wide date
 * locale, so the monthly test sets it before asking for blocks.
 */
#include "Core/store/DecisionsDigest.h"

#include "Core/store/SharedDigest.h"
#include "tests/store/DigestFixtures.h"

using namespace DigestFixtures;

namespace {

class DecisionsDigestTest : public DigestTest
{
};

QStringList lines(const QList<DecisionItem> &decisions)
{
    QStringList out;
    for (const DecisionItem &d : decisions)
        out.append(d.id());
    return out;
}

QStringList groupIDs(const QList<DecisionGroup> &groups)
{
    QStringList out;
    for (const DecisionGroup &g : groups)
        out.append(g.id);
    return out;
}

TEST_F(DecisionsDigestTest, InFolderFollowsTheMeetingsPresentProject)
{
    // The project names alfa and Alfa differ in case alone, and a lookup of Alfa must not return
    // the decision of lower: the match is case-sensitive.
    const Meeting alfa = meetingAt(u"alfa"_qs, local(2025, 3, 1), u"Alfa"_qs);
    const Meeting lower = meetingAt(u"lower"_qs, local(2025, 3, 2), u"alfa"_qs);
    const Meeting none = meetingAt(u"none"_qs, local(2025, 3, 3));
    const Meeting gone = meetingAt(u"gone"_qs, local(2025, 3, 4), u"Alfa"_qs);
    Meeting moved = meetingAt(u"moved"_qs, local(2025, 3, 5), u"Beta"_qs);
    DecisionItem stale = decisionOf(moved, u"d"_qs, 1);
    stale.folderName = u"Alfa"_qs; // recorded before the meeting moved to Beta
    Meeting duplicate = meetingAt(u"alfa"_qs, local(2025, 3, 6), u"Beta"_qs); // same id: the first one wins

    // gone is the one meeting with a decision here that is absent from the meetings list below.
    // Its decision names Alfa but drops out once a project is asked for, because the project is
    // read from that list.
    const QList<DecisionItem> decisions = {decisionOf(alfa, u"a"_qs, 1),
        decisionOf(lower, u"b"_qs, 1),
        decisionOf(none, u"c"_qs, 1),
        decisionOf(gone, u"d"_qs, 1),
        stale,
        decisionOf(alfa, u"e"_qs, 2)};
    const QList<Meeting> meetings = {alfa, lower, none, moved, duplicate};

    EXPECT_EQ(DecisionsDigest::inFolder(decisions, std::nullopt, meetings), decisions);
    EXPECT_EQ(lines(DecisionsDigest::inFolder(decisions, u"Alfa"_qs, meetings)),
        QStringList({u"alfa|1"_qs, u"alfa|2"_qs}));
    EXPECT_EQ(lines(DecisionsDigest::inFolder(decisions, u"Beta"_qs, meetings)), QStringList({u"moved|1"_qs}));
    EXPECT_TRUE(DecisionsDigest::inFolder(decisions, u""_qs, meetings).isEmpty());
}

TEST_F(DecisionsDigestTest, GroupsByMeetingInTheOrderOfTheirFirstDecision)
{
    const Meeting a = meetingAt(u"A"_qs, local(2025, 3, 1));
    const Meeting b = meetingAt(u"B"_qs, local(2025, 3, 2));
    const Meeting deleted = meetingAt(u"X"_qs, local(2025, 3, 3));
    const QList<DecisionItem> decisions = {decisionOf(a, u"1"_qs, 1),
        decisionOf(deleted, u"2"_qs, 1),
        decisionOf(b, u"3"_qs, 1),
        decisionOf(a, u"4"_qs, 2)};
    // The meetings are passed as b, a while the groups must come out as A, B, so the order is
    // taken from the decisions. The decision of X has no meeting in that list and makes no group.
    const QList<DecisionGroup> groups = DecisionsDigest::groupedByMeeting(decisions, {b, a});
    ASSERT_EQ(groupIDs(groups), QStringList({u"A"_qs, u"B"_qs}));
    EXPECT_EQ(groups.at(0).meeting, a);
    EXPECT_EQ(lines(groups.at(0).items), QStringList({u"A|1"_qs, u"A|2"_qs}));
    EXPECT_EQ(lines(groups.at(1).items), QStringList({u"B|1"_qs}));
    EXPECT_TRUE(DecisionsDigest::groupedByMeeting({}, {a}).isEmpty());
}

TEST_F(DecisionsDigestTest, SplitAtTheCutoffCountsTheCutoffAsRecent)
{
    const QDateTime cutoff = local(2025, 3, 1);
    const auto group = [](const QString &id, const QDateTime &date) {
        return DecisionGroup{id, meetingAt(id, date), {}};
    };
    // before is one second earlier than the cutoff and counts as older, while at equals it and is
    // recent. Both halves keep the input order; nothing is sorted by date here.
    const QList<DecisionGroup> groups = {group(u"after"_qs, local(2025, 3, 2)),
        group(u"before"_qs, local(2025, 2, 28, 23, 59, 59)),
        group(u"at"_qs, cutoff),
        group(u"old"_qs, local(2024, 1, 1))};
    const DecisionsDigest::Split split = DecisionsDigest::split(groups, cutoff);
    EXPECT_EQ(groupIDs(split.recent), QStringList({u"after"_qs, u"at"_qs}));
    EXPECT_EQ(groupIDs(split.older), QStringList({u"before"_qs, u"old"_qs}));

    // 90 calendar days back, at the same local time across the clock change.
    EXPECT_EQ(DecisionsDigest::recentCutoff(local(2025, 5, 30, 12)), local(2025, 3, 1, 12));
    EXPECT_EQ(DecisionsDigest::recentCutoff(QDateTime()), MeetingStore::distantPast());
}

TEST_F(DecisionsDigestTest, MonthlyBlocksInBothLanguages)
{
    const auto group = [](const QString &id, const QDateTime &date) {
        return DecisionGroup{id, meetingAt(id, date), {}};
    };
    // may1 and may2 share a block although apr stands between them, and the block takes the place
    // of its first group. The year is part of the key, so May 2024 stays apart. Midnight on 1 May
    // in Rome is 22:00 UTC on 30 April, so may2 would land in April if months were read in UTC.
    const QList<DecisionGroup> groups = {group(u"may1"_qs, local(2025, 5, 20)),
        group(u"apr"_qs, local(2025, 4, 30, 23, 30)),
        group(u"may2"_qs, local(2025, 5, 1, 0, 0)),
        group(u"may24"_qs, local(2024, 5, 3))};
    struct Case {
        bool english;
        QStringList keys;
    };
    const Case cases[] = {
        {false, {u"Maggio 2025"_qs, u"Aprile 2025"_qs, u"Maggio 2024"_qs}},
        {true, {u"May 2025"_qs, u"April 2025"_qs, u"May 2024"_qs}},
    };
    for (const Case &c : cases) {
        c.english ? english() : italian();
        const QList<DecisionMonthBlock> blocks = DecisionsDigest::monthly(groups);
        QStringList keys;
        for (const DecisionMonthBlock &block : blocks)
            keys.append(block.key);
        EXPECT_EQ(keys, c.keys);
        ASSERT_EQ(blocks.size(), 3);
        EXPECT_EQ(groupIDs(blocks.at(0).groups), QStringList({u"may1"_qs, u"may2"_qs}));
        EXPECT_EQ(groupIDs(blocks.at(1).groups), QStringList({u"apr"_qs}));
    }
    EXPECT_TRUE(DecisionsDigest::monthly({}).isEmpty());
}

TEST_F(DecisionsDigestTest, SharedNotesByProjectNamedFirstWithoutProjectLast)
{
    const auto published = [](const QString &id, const QDateTime &date, const std::optional<QString> &project) {
        Meeting m = meetingAt(id, date, project);
        m.publishedURL = u"https://share.example/"_qs + id;
        return m;
    };
    // Notes are chosen by published URL, then grouped by trimmed project name: padded joins Alfa,
    // and blank counts as having no project. Inside a group the newest comes first and equal dates
    // keep the input order, so alfa precedes alfa-same-day. blank is newer than beta, yet the
    // group without a project still goes last.
    const QList<Meeting> meetings = {
        published(u"none"_qs, local(2025, 3, 1), std::nullopt),
        published(u"padded"_qs, local(2025, 3, 2), u" Alfa\t"_qs),
        meetingAt(u"unpublished"_qs, local(2025, 3, 9), u"Alfa"_qs),
        published(u"beta"_qs, local(2025, 3, 3), u"beta"_qs),
        published(u"alfa"_qs, local(2025, 3, 5), u"Alfa"_qs),
        published(u"blank"_qs, local(2025, 3, 4), u"  "_qs),
        published(u"alfa-same-day"_qs, local(2025, 3, 5), u"Alfa"_qs),
    };
    const QList<SharedGroup> groups = SharedDigest::groups(meetings);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups.at(0).project, u"Alfa");
    QStringList alfa;
    for (const Meeting &m : groups.at(0).notes)
        alfa.append(m.id);
    EXPECT_EQ(alfa, QStringList({u"alfa"_qs, u"alfa-same-day"_qs, u"padded"_qs}));
    EXPECT_EQ(groups.at(1).project, u"beta");
    EXPECT_EQ(groups.at(2).project, QString());
    ASSERT_EQ(groups.at(2).notes.size(), 2);
    EXPECT_EQ(groups.at(2).notes.at(0).id, u"blank");
    EXPECT_EQ(groups.at(2).notes.at(1).id, u"none");

    EXPECT_TRUE(SharedDigest::groups({meetingAt(u"x"_qs, local(2025, 1, 1))}).isEmpty());
}

} // namespace
