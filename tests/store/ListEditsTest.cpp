#include "Core/store/ListEdits.h"

#include <QList>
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

} // namespace
