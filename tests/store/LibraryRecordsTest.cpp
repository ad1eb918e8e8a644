/*
 * Checks the stored times of deleted notes: when old records are pruned, and how unknown ids and
 * values of the wrong kind are read. The records are one dictionary in Defaults, from note id to
 * seconds since the epoch, which the tests also set and read directly to see what NoteDeletions
 * leaves there.
 */
#include "Core/base/Defaults.h"
#include "Core/store/NoteDeletions.h"
#include "tests/support/TestEnv.h"

#include <QDateTime>

namespace {

class NoteDeletionsTest : public NorvaneTest
{
};

TEST_F(NoteDeletionsTest, RecordsOlderThanSevenDaysArePrunedByTheNextDeletion)
{
    const double now = double(QDateTime::currentSecsSinceEpoch());
    // Seven days are 604800 seconds: "old" is 5 seconds past that, "young" 4800 seconds short of
    // it.
    Defaults::shared().set(u"noteDeletedAt"_qs,
        QVariantMap{{u"old"_qs, now - 604800.0 - 5.0}, {u"young"_qs, now - 600000.0}});
    EXPECT_TRUE(NoteDeletions::noteDeletedAt(u"old"_qs)); // read as stored until the next deletion

    NoteDeletions::markNoteDeleted(u"new"_qs);
    const QVariantMap stored = Defaults::shared().dictionary(u"noteDeletedAt"_qs).value_or(QVariantMap());
    // QVariantMap keeps its keys sorted, so the order here does not depend on when each was added.
    EXPECT_EQ(stored.keys(), QStringList({u"new"_qs, u"young"_qs}));
    ASSERT_TRUE(NoteDeletions::noteDeletedAt(u"new"_qs));
    EXPECT_LE(qAbs(NoteDeletions::noteDeletedAt(u"new"_qs)->secsTo(QDateTime::currentDateTimeUtc())), 5);
}

TEST_F(NoteDeletionsTest, UnknownIdsAndForeignValues)
{
    EXPECT_FALSE(NoteDeletions::noteDeletedAt(u"never"_qs));
    NoteDeletions::clearNoteDeleted(u"never"_qs);
    // Clearing an unknown id must not leave an empty dictionary behind.
    EXPECT_FALSE(Defaults::shared().contains(u"noteDeletedAt"_qs));

    NoteDeletions::markNoteDeleted(u"a"_qs);
    NoteDeletions::markNoteDeleted(u"b"_qs);
    NoteDeletions::clearNoteDeleted(u"a"_qs);
    EXPECT_FALSE(NoteDeletions::noteDeletedAt(u"a"_qs));
    EXPECT_TRUE(NoteDeletions::noteDeletedAt(u"b"_qs));

    // A dictionary with a value of another kind reads as no records, and is replaced on the next deletion.
    Defaults::shared().set(u"noteDeletedAt"_qs, QVariantMap{{u"b"_qs, u"yesterday"_qs}});
    EXPECT_FALSE(NoteDeletions::noteDeletedAt(u"b"_qs));
    NoteDeletions::markNoteDeleted(u"c"_qs);
    EXPECT_EQ(Defaults::shared().dictionary(u"noteDeletedAt"_qs)->keys(), QStringList{u"c"_qs});
}

} // namespace
