#include "Core/store/ListEdits.h"
#include "Core/store/ShiftedPositions.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList numbered(qsizetype size)
{
    QStringList list;
    for (qsizetype i = 0; i < size; ++i)
        list.append(QString::number(i));
    return list;
}

// Every place and length, near either end and in the middle: the list is the one a plain
// remove or insert gives, whichever side of it moved.
TEST(ListEditsTest, EditsGiveThePlainResultWhicheverSideMoves)
{
    for (const qsizetype size : {1, 2, 7, 40}) {
        for (qsizetype at = 0; at <= size; ++at) {
            for (const qsizetype count : {0, 1, 3}) {
                SCOPED_TRACE(testing::Message() << "size " << size << " at " << at << " count " << count);
                if (at + count <= size) {
                    QStringList edited = numbered(size);
                    QStringList plain = edited;
                    ListEdits::removeAt(edited, at, count);
                    plain.remove(at, count);
                    ASSERT_EQ(edited, plain);
                    // Put back where they were: the room left at the front is taken again.
                    ListEdits::insertAt(edited, at, count, QStringLiteral("x"));
                    plain.insert(at, count, QStringLiteral("x"));
                    ASSERT_EQ(edited, plain);
                }
                QStringList grown = numbered(size);
                QStringList plain = grown;
                ListEdits::insertAt(grown, at, count, QStringLiteral("new"));
                plain.insert(at, count, QStringLiteral("new"));
                ASSERT_EQ(grown, plain);
            }
        }
    }
}

// A copy held elsewhere keeps its items: the edit detaches the list it is given.
TEST(ListEditsTest, ACopyHeldElsewhereIsUntouched)
{
    QStringList list = numbered(10);
    const QStringList copy = list;
    ListEdits::removeAt(list, 3, 2);
    ListEdits::insertAt(list, 2, 1, QStringLiteral("new"));
    EXPECT_EQ(copy, numbered(10));
    EXPECT_EQ(list.join(u','), QStringLiteral("0,1,new,2,5,6,7,8,9"));
}

// Items going and coming anywhere, past several folds of the pending shifts: every position
// read is the item's place in the list as it stands, and an item gone has none.
TEST(ListEditsTest, ShiftedPositionsFollowEveryRemovalAndInsertion)
{
    QStringList list = numbered(30);
    ShiftedPositions positions;
    QHash<QString, qsizetype> laidOut;
    for (qsizetype i = 0; i < list.size(); ++i)
        laidOut.insert(list.at(i), i);
    positions.reset(laidOut);
    QStringList gone;
    QRandomGenerator random(20261220);
    int made = 0;
    for (int step = 0; step < 5 * ShiftedPositions::pendingMost; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        if (list.size() > 1 && random.bounded(2) == 0) {
            const qsizetype at = random.bounded(int(list.size()));
            positions.removeAt(list.at(at), at);
            gone.append(list.takeAt(at));
        } else {
            // Now and then an id that went comes back, as a restored meeting does.
            const QString id
                = !gone.isEmpty() && random.bounded(3) == 0 ? gone.takeLast() : QStringLiteral("new%1").arg(made++);
            const qsizetype at = random.bounded(int(list.size()) + 1);
            list.insert(at, id);
            positions.insertAt(id, at);
        }
        for (qsizetype i = 0; i < list.size(); ++i)
            ASSERT_EQ(positions.value(list.at(i)), i) << list.at(i).toStdString();
        for (const QString &id : std::as_const(gone)) {
            EXPECT_FALSE(positions.contains(id)) << id.toStdString();
            EXPECT_EQ(positions.value(id), -1) << id.toStdString();
        }
    }
}

} // namespace
