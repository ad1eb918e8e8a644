/*
 * Checks the pure functions that arrange the actions page: by due date into numbered buckets, by
 * project into groups, completed ones into a single list, and the key sort the page uses. Items
 * are built in memory and today's date is passed in, so no store or clock takes part. An item's
 * text serves as its label, and a test compares the labels that come out with the order it
 * expects.
 */
#include "ui/actions/ActionGrouping.h"

#include "Core/base/DateText.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// Two items with the same meeting date get the same meeting id and so count as one meeting's
// actions. Without a due date the field holds an invalid date and hasTime is false. A missing
// folder and an empty one are different inputs, and both are tested.
ActionItem item(const QString &id,
    const QDateTime &meetingDate,
    const std::optional<QDateTime> &due = std::nullopt,
    const std::optional<QString> &folder = std::nullopt)
{
    ActionItem a;
    a.meetingID = meetingDate.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    a.meetingDate = meetingDate;
    a.due = due.value_or(QDateTime());
    a.hasTime = due.has_value();
    a.folderName = folder;
    a.text = id;
    return a;
}

QStringList ids(const QList<ActionItem> &items)
{
    QStringList out;
    for (const ActionItem &a : items)
        out.append(a.text); // the label each case gives its item
    return out;
}

// One due date seen from one day. The buckets are 0 for overdue, 1 for today, 2 for the next six
// days, 3 for later and 4 for no date; the name is printed when the case fails.
struct BucketCase {
    const char *name;
    QDate today;
    std::optional<QDateTime> due;
    int bucket;
};

class BucketTest : public ::testing::TestWithParam<BucketCase>
{
};

// Calendar days in Rome: the seventh day is a date, not 168 hours, also across a change of
// daylight-saving time; times of day play no part.
TEST_P(BucketTest, PutsAnActionInTheBucketOfItsDay)
{
    // The meeting date is the same in each case, as only the due date and today decide the bucket.
    const BucketCase &c = GetParam();
    EXPECT_EQ(ActionGrouping::bucketIndex(item(QStringLiteral("a"), local(2026, 1, 1), c.due), c.today), c.bucket)
        << c.name;
}

// 2 March 2026 is a Monday. It is defined above the cases because objects in one source file are
// initialised from top to bottom.
const QDate monday(2026, 3, 2);

// The cases around the clock changes tell days from hours. From midnight on 23 March, 30 March at
// 00:30 is only 167.5 hours away, yet it is the seventh day and goes to 3. From midnight on 19
// October, 25 October at 23:30 is 168.5 hours away, yet it is the sixth day and stays in 2.
INSTANTIATE_TEST_SUITE_P(Days,
    BucketTest,
    ::testing::Values(BucketCase{"today at 23:59", monday, local(2026, 3, 2, 23, 59), 1},
        BucketCase{"earlier today, the time passed", monday, local(2026, 3, 2, 8, 0), 1},
        BucketCase{"tomorrow at 00:01", monday, local(2026, 3, 3, 0, 1), 2},
        BucketCase{"six days ahead, late", monday, local(2026, 3, 8, 23, 59), 2},
        BucketCase{"seven days ahead, just after midnight", monday, local(2026, 3, 9, 0, 0), 3},
        BucketCase{"yesterday, late", monday, local(2026, 3, 1, 23, 59), 0},
        BucketCase{"no date", monday, std::nullopt, 4},
        BucketCase{"six days ahead across spring's change", QDate(2026, 3, 23), local(2026, 3, 29, 23, 30), 2},
        BucketCase{"seven days ahead across spring's change", QDate(2026, 3, 23), local(2026, 3, 30, 0, 30), 3},
        BucketCase{"six days ahead across autumn's change", QDate(2026, 10, 19), local(2026, 10, 25, 23, 30), 2},
        BucketCase{"seven days ahead across autumn's change", QDate(2026, 10, 19), local(2026, 10, 26, 0, 0), 3}));

TEST(GroupingTest, BucketsComeInIndexOrderAndLeaveOutEmptyOnes)
{
    // Given in the reverse of the expected mix: undated first, then overdue, then two days ahead.
    const QList<ActionItem> actions = {item(QStringLiteral("none"), local(2026, 2, 1)),
        item(QStringLiteral("late"), local(2026, 2, 1), local(2026, 2, 20)),
        item(QStringLiteral("week"), local(2026, 2, 1), local(2026, 3, 4))};
    const QList<ActionGrouping::DueBucket> buckets = ActionGrouping::openBuckets(actions, monday);
    ASSERT_EQ(buckets.size(), 3);
    // The index is the bucket's fixed number, not its place in the list: with 1 and 3 empty, the
    // three buckets are numbered 0, 2 and 4.
    EXPECT_EQ(buckets[0].index, 0);
    EXPECT_TRUE(buckets[0].overdue);
    EXPECT_EQ(buckets[0].title, QStringLiteral("In ritardo"));
    EXPECT_EQ(buckets[1].index, 2);
    EXPECT_FALSE(buckets[1].overdue);
    EXPECT_EQ(buckets[2].index, 4);
    EXPECT_EQ(buckets[2].title, QStringLiteral("Senza data"));
}

TEST(GroupingTest, OrdersABucketByDueThenNewerMeetingThenStoreOrder)
{
    // Both due dates, 3 and 4 March, fall within the next six days, so the four items share a
    // bucket and only their order is in question.
    const QDateTime due = local(2026, 3, 4, 9, 0);
    const QList<ActionItem> actions = {
        item(QStringLiteral("older meeting"), local(2026, 2, 1), due),
        item(QStringLiteral("newer meeting"), local(2026, 2, 20), due),
        item(QStringLiteral("newer meeting, later in the store"), local(2026, 2, 20), due),
        item(QStringLiteral("due earlier"), local(2026, 1, 1), local(2026, 3, 3, 9, 0)),
    };
    const QList<ActionGrouping::DueBucket> buckets = ActionGrouping::openBuckets(actions, monday);
    ASSERT_EQ(buckets.size(), 1);
    // The item due first comes from the oldest meeting, which shows that the due date outranks the
    // meeting. The two newer items tie on both and stay as they were given.
    EXPECT_EQ(ids(buckets[0].items),
        (QStringList{QStringLiteral("due earlier"),
            QStringLiteral("newer meeting"),
            QStringLiteral("newer meeting, later in the store"),
            QStringLiteral("older meeting")}));

    // Undated: newest meeting first, one meeting's actions in the store's order.
    const QList<ActionItem> undated = {item(QStringLiteral("old"), local(2026, 1, 1)),
        item(QStringLiteral("new 1"), local(2026, 2, 1)),
        item(QStringLiteral("new 2"), local(2026, 2, 1))};
    EXPECT_EQ(ids(ActionGrouping::openBuckets(undated, monday).at(0).items),
        (QStringList{QStringLiteral("new 1"), QStringLiteral("new 2"), QStringLiteral("old")}));
}

// Blanks around a project's name are dropped before grouping, so " Beta\t" joins "Beta". A name
// that is missing, empty or only blanks leads to the one group without a project.
TEST(GroupingTest, GroupsByTrimmedProjectWithCaseIgnoredAndTheUnnamedLast)
{
    const QDateTime when = local(2026, 2, 1);
    const QList<ActionItem> actions = {
        item(QStringLiteral("none"), when),
        item(QStringLiteral("gamma"), when, std::nullopt, QStringLiteral("gamma")),
        item(QStringLiteral("spaces"), when, std::nullopt, QStringLiteral("   ")),
        item(QStringLiteral("Beta"), when, std::nullopt, QStringLiteral("Beta")),
        item(QStringLiteral("alfa"), when, std::nullopt, QStringLiteral("alfa")),
        item(QStringLiteral("Beta padded"), when, std::nullopt, QStringLiteral(" Beta\t")),
        item(QStringLiteral("empty"), when, std::nullopt, QString()),
    };
    const QList<ActionGrouping::ProjectGroup> groups = ActionGrouping::projectGroups(actions);
    ASSERT_EQ(groups.size(), 4);
    QStringList titles;
    for (const auto &g : groups)
        titles.append(g.title);
    // Plain character order would put "Beta" before "alfa", capitals coming first. The unnamed
    // group is last by rule, not by its title, which would otherwise sort after "gamma" only by
    // chance.
    EXPECT_EQ(titles,
        (QStringList{QStringLiteral("alfa"),
            QStringLiteral("Beta"),
            QStringLiteral("gamma"),
            QStringLiteral("Senza progetto")}));
    EXPECT_EQ(groups[1].folder, QStringLiteral("Beta"));
    EXPECT_EQ(ids(groups[1].items), (QStringList{QStringLiteral("Beta"), QStringLiteral("Beta padded")}));
    // This group is known by its own key and has no folder value, so it cannot be confused with a
    // project that bears the same title.
    EXPECT_EQ(groups[3].key, ActionGrouping::noProjectKey);
    EXPECT_FALSE(groups[3].folder.has_value());
    EXPECT_EQ(ids(groups[3].items),
        (QStringList{QStringLiteral("none"), QStringLiteral("spaces"), QStringLiteral("empty")}));
}

// Case is ignored for ordering but not for grouping: "acme" and "Acme" remain two projects. They
// tie in the sort, so the one met first stays first, where plain character order would put "Acme"
// ahead.
TEST(GroupingTest, TitlesEqualButForCaseKeepTheirFirstAppearance)
{
    const QDateTime when = local(2026, 2, 1);
    const QList<ActionItem> actions = {item(QStringLiteral("b"), when, std::nullopt, QStringLiteral("acme")),
        item(QStringLiteral("a"), when, std::nullopt, QStringLiteral("Acme"))};
    const QList<ActionGrouping::ProjectGroup> groups = ActionGrouping::projectGroups(actions);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].title, QStringLiteral("acme"));
    EXPECT_EQ(groups[1].title, QStringLiteral("Acme"));
}

// Within a project due dates run the other way from the buckets, later ones first, and an undated
// action comes before the dated ones of its meeting.
TEST(GroupingTest, OrdersAGroupByNewerMeetingThenLaterDueWithUndatedFirst)
{
    const QString p = QStringLiteral("P");
    const QList<ActionItem> actions = {
        item(QStringLiteral("old, due soon"), local(2026, 1, 1), local(2026, 3, 1), p),
        item(QStringLiteral("new, due early"), local(2026, 2, 1), local(2026, 3, 3), p),
        item(QStringLiteral("new, undated"), local(2026, 2, 1), std::nullopt, p),
        item(QStringLiteral("new, due late"), local(2026, 2, 1), local(2026, 4, 1), p),
    };
    // The newer meeting wins over urgency: the action due on 1 March is the earliest of all, yet
    // it is last because its meeting is the older one.
    EXPECT_EQ(ids(ActionGrouping::projectGroups(actions).at(0).items),
        (QStringList{QStringLiteral("new, undated"),
            QStringLiteral("new, due late"),
            QStringLiteral("new, due early"),
            QStringLiteral("old, due soon")}));
}

TEST(GroupingTest, ListsCompletedActionsNewestMeetingFirstInStoreOrderWithin)
{
    // "mid" stands between the two actions of the newest meeting, so they have to be brought
    // together without changing places.
    const QList<ActionItem> done = {item(QStringLiteral("old"), local(2026, 1, 1)),
        item(QStringLiteral("new 1"), local(2026, 2, 1)),
        item(QStringLiteral("mid"), local(2026, 1, 15)),
        item(QStringLiteral("new 2"), local(2026, 2, 1))};
    EXPECT_EQ(ids(ActionGrouping::completedOrder(done)),
        (QStringList{QStringLiteral("new 1"), QStringLiteral("new 2"), QStringLiteral("mid"), QStringLiteral("old")}));
}

} // namespace

namespace {

// The page's sort takes short cuts for keys made in the store's order (the first parts following
// the meetings, or few distinct due dates); any list comes out as a plain sort orders it.
TEST(SortKeysTest, OrdersEveryListAsAPlainSortWould)
{
    // A fixed seed gives the same lists on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The first part is either rising in runs of three (0, 0, 0, 1, 1, 1) or random below firsts,
    // which is not used when rising. The second is the position or a random number from 0 to 4.
    // The third is the position, so no two keys are equal and there is only one right order.
    const auto list = [&](int size, int firsts, bool monotone, bool storeOrder) {
        std::vector<ActionGrouping::SortKey> keys;
        for (int i = 0; i < size; ++i) {
            const qint64 first = monotone ? i / 3 : qint64(random() % unsigned(firsts));
            const qint64 second = storeOrder ? i : qint64(random() % 5);
            keys.push_back({first, second, i});
        }
        return keys;
    };
    // In turn: an empty list, a single key, few distinct first parts with the second in order and
    // out of order, many distinct ones, and rising first parts with the second out of order and in
    // order. Cases that fit no short cut matter as much as those that do.
    for (const auto &[size, firsts, monotone, storeOrder] : {std::tuple{0, 1, false, true},
             {1, 1, false, true},
             {500, 28, false, true},
             {500, 28, false, false},
             {500, 400, false, true},
             {600, 1, true, false},
             {600, 1, true, true}}) {
        std::vector<ActionGrouping::SortKey> keys = list(size, firsts, monotone, storeOrder);
        // Copied before sorting, so both sorts start from the same list.
        std::vector<ActionGrouping::SortKey> plain = keys;
        std::sort(plain.begin(), plain.end());
        ActionGrouping::sortKeys(keys);
        EXPECT_TRUE(keys == plain) << size << ' ' << firsts << ' ' << monotone << ' ' << storeOrder;
    }
}

} // namespace
