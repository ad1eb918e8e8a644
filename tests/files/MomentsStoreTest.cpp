/*
 * Checks how marked moments are kept in a meeting folder's moments.json and how they are matched
 * to the transcript. Saving sorts the list, and loading sorts it again and gives an empty list for
 * damaged content. highlightBlock needs both moments and segments and quotes the text around each
 * moment, while the anchor tests and the clock texts work on plain values without a folder.
 */
#include "Core/files/MomentsStore.h"

#include "Core/files/TranscriptSegmentsStore.h"
#include "tests/support/TestEnv.h"

#include <QFileInfo>

#include <cmath>

namespace {

class MomentsStoreTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_folder = makeMeetingFolder(tempPath(QStringLiteral("root")), QStringLiteral("m1"));
    }
    QString moments() const { return m_folder + QStringLiteral("/moments.json"); }

    QString m_folder;
};

TranscriptSegment segment(double start, double end, const char *text)
{
    return {start, end, QString::fromUtf8(text), std::nullopt};
}

QList<double> times(const QList<Moment> &moments)
{
    QList<double> result;
    for (const Moment &m : moments)
        result.append(m.at);
    return result;
}

TEST_F(MomentsStoreTest, SavesSortedAndRoundTrips)
{
    MomentsStore::save({{30}, {10}, {20.5}}, m_folder);
    EXPECT_EQ(readFile(moments()), R"([{"at":10},{"at":20.5},{"at":30}])");
    EXPECT_EQ(times(MomentsStore::load(m_folder)), QList<double>({10, 20.5, 30}));

    writeFile(moments(), R"([{"at":5},{"at":1,"note":"x"},{"at":3}])");
    // The file is written by hand, out of order and with an unknown key. Loading sorts by itself
    // and ignores the key.
    EXPECT_EQ(times(MomentsStore::load(m_folder)), QList<double>({1, 3, 5}));

    // JSON has no form for NaN, so the whole save is refused, the valid 1 included, and the file
    // written above stays.
    MomentsStore::save({{1}, {std::nan("")}}, m_folder);
    EXPECT_EQ(times(MomentsStore::load(m_folder)), QList<double>({1, 3, 5})) << "an unencodable list keeps the file";

    // Saving an empty list removes the file instead of writing an empty array.
    MomentsStore::save({}, m_folder);
    EXPECT_FALSE(QFileInfo::exists(moments()));
}

TEST_F(MomentsStoreTest, DamagedFilesReadAsNoMoments)
{
    // One bad entry voids the whole list: in the first case the valid 1 is dropped along with the
    // text "2".
    for (const QByteArray &json : {QByteArray(R"([{"at":1},{"at":"2"}])"),
             QByteArray(R"([{"at":1},{}])"),
             QByteArray(R"([{"at":1},3])"),
             QByteArray(R"({"at":1})"),
             QByteArray("[{"),
             QByteArray("\xff\xfe")}) {
        SCOPED_TRACE(json.toStdString());
        writeFile(moments(), json);
        EXPECT_TRUE(MomentsStore::load(m_folder).isEmpty());
    }
}

TEST_F(MomentsStoreTest, HighlightBlockTakesWhatWasSaidAroundEachMoment)
{
    TranscriptSegmentsStore::save(
        {
            segment(0, 2, "inizio"),
            segment(2, 5, "  \n"),
            segment(5, 24.9, "prima del segno"),
            segment(25, 30, "dopo la finestra"),
            segment(3000, 3720, "più tardi"),
            segment(3725, 3730, "un'ora dopo"),
        },
        m_folder);
    // The window runs from 40 s before a moment to 15 s after it. For 10 it ends at 25, so the
    // segment starting at 25 stays out, while for 14 it ends at 29 and lets it in. For 3725.8 it
    // starts at 3685.8 and so meets the segment ending at 3720. The blank segment adds nothing,
    // not even a space.
    MomentsStore::save({{3725.8}, {10}, {14}}, m_folder);
    EXPECT_EQ(MomentsStore::highlightBlock(m_folder),
        QStringLiteral("[0:10] inizio prima del segno\n\n"
                       "[0:14] inizio prima del segno dopo la finestra\n\n"
                       "[1:02:05] più tardi un'ora dopo"));
}

TEST_F(MomentsStoreTest, HighlightWindowEdgesAreStrict)
{
    // Window of a moment at 100 s: 60 s to 115 s.
    TranscriptSegmentsStore::save(
        {segment(50, 60, "finisce al bordo"), segment(50, 60.5, "entra"), segment(115, 120, "inizia al bordo")},
        m_folder);
    // Touching the window is not enough: the segments ending at 60 and starting at 115 stay out,
    // while the one ending at 60.5 gets in by half a second.
    MomentsStore::save({{100}}, m_folder);
    EXPECT_EQ(MomentsStore::highlightBlock(m_folder), QStringLiteral("[1:40] entra"));

    MomentsStore::save({{500}}, m_folder);
    // The window from 460 to 515 meets no segment, and the result is then no value rather than an
    // empty text.
    EXPECT_EQ(MomentsStore::highlightBlock(m_folder), std::nullopt);
}

TEST_F(MomentsStoreTest, NoBlockWithoutBothFiles)
{
    MomentsStore::save({{10}}, m_folder);
    EXPECT_EQ(MomentsStore::highlightBlock(m_folder), std::nullopt);
    // Removes the moments file, so the second half has segments without moments, the reverse of
    // the first.
    MomentsStore::save({}, m_folder);
    TranscriptSegmentsStore::save({segment(0, 20, "testo")}, m_folder);
    EXPECT_EQ(MomentsStore::highlightBlock(m_folder), std::nullopt);
}

TEST(MomentsAnchorTest, AnchorsTieMomentsToSegments)
{
    const QList<TranscriptSegment> segments{segment(5, 9, "a"), segment(9, 20, "b")};
    struct Case {
        double time;
        std::optional<qsizetype> index;
    };
    // A moment belongs to the last segment that starts at or before it: 9 is the end of the first
    // and the start of the second, and goes to the second. Times before the first segment fall
    // back to index 0, and 100, past the end, stays with the last.
    const Case cases[] = {{3, 0}, {5, 0}, {8.9, 0}, {9, 1}, {100, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(MomentsStore::anchorIndex(c.time, segments), c.index);
    }
    EXPECT_EQ(MomentsStore::anchorIndex(3, {}), std::nullopt);

    const QMap<qsizetype, double> anchors = MomentsStore::anchors({{6}, {7}, {12}, {1}}, segments);
    // 6, 7 and 1 all fall to segment 0, and the first in the list is kept, neither the earliest
    // nor the latest.
    EXPECT_EQ(anchors, (QMap<qsizetype, double>{{0, 6}, {1, 12}}));
    EXPECT_TRUE(MomentsStore::anchors({{6}}, {}).isEmpty());
}

TEST(MomentsClockTest, ClockTexts)
{
    struct Case {
        double seconds;
        const char *text;
    };
    // Fractions are cut off, not rounded, so 3599.99 stays at 59:59. Hours appear from 3600 on:
    // 7509 is 2 hours, 5 minutes and 9 seconds. Negative values and NaN read as zero.
    const Case cases[] = {{0, "0:00"},
        {4.9, "0:04"},
        {7, "0:07"},
        {754, "12:34"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {7509, "2:05:09"},
        {-5, "0:00"},
        {std::nan(""), "0:00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(MomentsStore::clock(c.seconds), QLatin1String(c.text));
    }
}

} // namespace
