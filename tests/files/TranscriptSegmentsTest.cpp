/*
 * Pins down how transcript segments are stored, compared, rendered as text and looked up by time.
 * The fixture tests go through a transcript.json in a meeting folder, while the rest work on
 * values in memory. Expected files and renderings are spelled out in full, so a change of format,
 * spacing or speaker name shows up here.
 */
#include "Core/files/TranscriptSegmentsStore.h"

#include "tests/support/TestEnv.h"

#include <QFileInfo>
#include <QSet>

namespace {

using Speaker = TranscriptSegment::Speaker;

// A negative end stands for "one second after the start", so seg(5, ...) runs from 5 to 6. Tests
// that depend on the end pass it themselves.
TranscriptSegment seg(double start, std::optional<Speaker> speaker, const char *text, double end = -1)
{
    return {start, end < 0 ? start + 1 : end, QString::fromUtf8(text), speaker};
}

class TranscriptSegmentsTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_folder = makeMeetingFolder(tempPath(QStringLiteral("root")), QStringLiteral("m1"));
    }
    // The file name is written out rather than asked of the store, so renaming it there breaks
    // these tests.
    QString file() const { return m_folder + QStringLiteral("/transcript.json"); }

    QString m_folder;
};

TEST_F(TranscriptSegmentsTest, SavesCompactSortedJsonAndReadsItBack)
{
    const QList<TranscriptSegment> segments{seg(0, Speaker::me, "Ciao a/b", 2.5),
        seg(3, std::nullopt, "\"sì\"", 4.25),
        seg(5, Speaker::other, "ok", 6)};
    TranscriptSegmentsStore::save(segments, m_folder);
    // The comparison is byte for byte: keys in alphabetical order, no white space, slashes
    // escaped, whole numbers without a decimal point. A segment without a speaker leaves the key
    // out instead of writing null.
    EXPECT_EQ(readFile(file()),
        QByteArray(R"([{"end":2.5,"speaker":"me","start":0,"text":"Ciao a\/b"},)"
                   R"({"end":4.25,"start":3,"text":"\"sì\""},)"
                   R"({"end":6,"speaker":"other","start":5,"text":"ok"}])"));
    EXPECT_EQ(TranscriptSegmentsStore::load(m_folder), segments);

    // Saving an empty list removes the file left by the save above. The second call finds no file
    // to remove and must end in the same state.
    TranscriptSegmentsStore::save({}, m_folder);
    EXPECT_FALSE(QFileInfo::exists(file()));
    TranscriptSegmentsStore::save({}, m_folder);
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(TranscriptSegmentsTest, DecodingFailsAsAWhole)
{
    struct Case {
        QByteArray json;
        qsizetype count;
    };
    // A null speaker and an unknown key are accepted, hence the count of 2. One bad element
    // empties the whole result: in the third case the first segment is good, yet the count is 0
    // and not 1.
    const Case cases[] = {
        {R"([{"start":0,"end":1,"text":"a","speaker":null},{"start":1,"end":2,"text":"b","x":true}])", 2},
        {R"([])", 0},
        {R"([{"start":0,"end":1,"text":"a"},{"start":1,"end":2,"text":"b","speaker":"them"}])", 0},
        {R"([{"start":0,"end":1,"text":"a"},{"start":1,"text":"b"}])", 0},
        {R"([{"start":"0","end":1,"text":"a"}])", 0},
        {R"([{"start":0,"end":1,"text":5}])", 0},
        {R"([{"start":0,"end":1,"text":"a","speaker":1}])", 0},
        {R"({"start":0,"end":1,"text":"a"})", 0},
        {"not json", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        writeFile(file(), c.json);
        EXPECT_EQ(TranscriptSegmentsStore::load(m_folder).size(), c.count);
    }
    // The count in the table cannot tell what a null speaker was read as, so the value is checked
    // here.
    writeFile(file(), R"([{"start":0,"end":1,"text":"a","speaker":null}])");
    EXPECT_EQ(TranscriptSegmentsStore::load(m_folder).value(0).speaker, std::nullopt);
}

TEST(TranscriptSegmentTest, IdentityAndEquality)
{
    // The id joins start, end and speaker with hyphens. Whole numbers keep ".0", a segment without
    // a speaker ends in a bare hyphen, and 0.30000000000000004 keeps all its digits, so close
    // times do not share an id.
    EXPECT_EQ(seg(12.5, Speaker::me, "x", 15).id(), QStringLiteral("12.5-15.0-me"));
    EXPECT_EQ(seg(3, std::nullopt, "x", 4.25).id(), QStringLiteral("3.0-4.25-"));
    EXPECT_EQ(seg(0.1, Speaker::other, "x", 0.30000000000000004).id(), QStringLiteral("0.1-0.30000000000000004-other"));
    EXPECT_NE(seg(1, std::nullopt, "x"), seg(1, Speaker::other, "x"));
    EXPECT_EQ(seg(1, Speaker::me, "x"), seg(1, Speaker::me, "x"));
    // The set relies on the hash agreeing with equality: of three segments two are equal, which
    // leaves 2.
    EXPECT_EQ(
        (QSet<TranscriptSegment>{seg(1, Speaker::me, "x"), seg(1, Speaker::me, "x"), seg(1, std::nullopt, "x")}).size(),
        2);
}

TEST(TranscriptSegmentTest, Renderings)
{
    // Neighbouring segments of one speaker join into one line with their texts trimmed. The one at
    // 7 has no speaker and continues the line begun at 5, so no label for 7 appears.
    const QList<TranscriptSegment> dialogue{seg(0, Speaker::me, "Ciao"),
        seg(2, Speaker::me, " come va?\n"),
        seg(5, Speaker::other, "Bene."),
        seg(7, std::nullopt, "E tu?")};
    EXPECT_EQ(TranscriptSegmentsStore::timestampedTranscript(dialogue),
        QStringLiteral("[0:00] Tu: Ciao come va?\n[0:05] Interlocutore: Bene. E tu?"));
    EXPECT_EQ(TranscriptSegmentsStore::labeledTranscript(dialogue),
        QStringLiteral("Tu: Ciao come va?\nInterlocutore: Bene. E tu?"));

    const QList<TranscriptSegment> unlabelled{seg(0, std::nullopt, "a"),
        seg(10, std::nullopt, "b"),
        seg(20, std::nullopt, "c"),
        seg(31, std::nullopt, "d"),
        seg(40, std::nullopt, "e")};
    // With no speaker known at all there is nothing to label, so this rendering gives no value,
    // while the timestamped one still works and leaves the names out. Its second line starts at
    // 31, more than thirty seconds after 0.
    EXPECT_EQ(TranscriptSegmentsStore::labeledTranscript(unlabelled), std::nullopt);
    EXPECT_EQ(TranscriptSegmentsStore::timestampedTranscript(unlabelled), QStringLiteral("[0:00] a b c\n[0:31] d e"));

    // A leading segment without a speaker is "Interlocutore"; a later one continues the run before it.
    const QList<TranscriptSegment> mixed{seg(0, std::nullopt, "prima"),
        seg(1, Speaker::me, "io"),
        seg(2, std::nullopt, "ancora io"),
        seg(3, Speaker::other, "  "),
        seg(4, Speaker::me, "fine")};
    // The blank segment at 3 writes no line but still ends the run before it, which is why "fine"
    // gets a line of its own although the speaker is the same.
    EXPECT_EQ(TranscriptSegmentsStore::labeledTranscript(mixed),
        QStringLiteral("Interlocutore: prima\nTu: io ancora io\nTu: fine"));

    EXPECT_EQ(TranscriptSegmentsStore::timestampedTranscript({}), std::nullopt);
    EXPECT_EQ(TranscriptSegmentsStore::timestampedTranscript({seg(0, Speaker::me, " \n")}), std::nullopt);
    EXPECT_EQ(TranscriptSegmentsStore::labeledTranscript({seg(0, Speaker::me, "")}), std::nullopt);
}

TEST(TranscriptSegmentTest, TimestampedLinesAreCutEveryThirtySeconds)
{
    // Thirteen segments start at 0, 10 and so on to 120. The one at 30 is exactly thirty seconds
    // after its line began and still joins it; the one at 40 opens the next line. That gives lines
    // of 4, 4, 4 and 1.
    QList<TranscriptSegment> monologue;
    for (int s = 0; s <= 120; s += 10)
        monologue.append(seg(s, Speaker::me, "x", s + 10));
    EXPECT_EQ(TranscriptSegmentsStore::timestampedTranscript(monologue),
        QStringLiteral("[0:00] Tu: x x x x\n[0:40] Tu: x x x x\n[1:20] Tu: x x x x\n[2:00] Tu: x"));

    QList<TranscriptSegment> long_;
    long_.append(seg(3599, std::nullopt, "ora"));
    long_.append(seg(3700, std::nullopt, "dopo"));
    EXPECT_EQ(TranscriptSegmentsStore::timestampedTranscript(long_), QStringLiteral("[59:59] ora\n[1:01:40] dopo"));
}

TEST(TranscriptSegmentTest, TimeRangeOfAWhisperLine)
{
    using Range = std::optional<std::pair<double, double>>;
    struct Case {
        const char *line;
        Range range;
    };
    // Hours and minutes are optional: 62.5 and 1:02.5 are the same time. An end before its start
    // is returned as it stands. A closing bracket ahead of the opening one, a second arrow, an
    // empty field or a space inside a number rejects the line.
    const Case cases[] = {
        {"[00:00:00.000 --> 00:00:05.000]   Ciao", std::pair{0.0, 5.0}},
        {"[00:05.5-->00:07] testo", std::pair{5.5, 7.0}},
        {"[01:00:00.000 --> 00:01:02.500]", std::pair{3600.0, 62.5}},
        {"prefisso [\t62.5 --> 1:02.5 ] x", std::pair{62.5, 62.5}},
        {"senza parentesi", std::nullopt},
        {"] prima [00:00 --> 00:01]", std::nullopt},
        {"[00:00 --> 00:01 --> 00:02]", std::nullopt},
        {"[00:0a --> 00:01]", std::nullopt},
        {"[00:00]", std::nullopt},
        {"[00::01 --> 00:02]", std::nullopt},
        {"[00:00 -> 00:02]", std::nullopt},
        {"[0 0:00 --> 00:02]", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TranscriptSegmentsStore::parseTimeRange(QString::fromUtf8(c.line)), c.range);
    }
}

TEST(TranscriptSegmentTest, ActiveIndexIsTheLastSegmentStartedByNow)
{
    const QList<TranscriptSegment> segments{seg(0, std::nullopt, "a"),
        seg(5, std::nullopt, "b"),
        seg(10, std::nullopt, "c")};
    struct Case {
        double time;
        std::optional<qsizetype> index;
    };
    // A segment counts as started slightly early: 9.96 already selects the one at 10, while 9.9
    // does not, and -0.05 selects the first. The last segment stays active however late the time,
    // as 1000 shows.
    const Case cases[] = {{9.96, 2}, {9.9, 1}, {-1, std::nullopt}, {-0.05, 0}, {0, 0}, {4.99, 1}, {1000, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(TranscriptSegment::activeIndex(segments, c.time), c.index);
    }
    EXPECT_EQ(TranscriptSegment::activeIndex({}, 3), std::nullopt);
}

} // namespace
