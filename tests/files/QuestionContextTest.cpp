/*
 * Tests how meeting excerpts are gathered into one context text for a question. build takes the
 * ids found by an index, turns them into positions in the meeting list and joins the excerpts, or
 * falls back to the first meetings of the list. excerpt makes one such piece: a heading line with
 * title and date, then the note or the transcript cut to a length.
 */
#include "Core/files/QuestionContext.h"

#include "Core/base/Defaults.h"

#include "tests/support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class QuestionContextTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        const QString root = tempPath(QStringLiteral("root"));
        // The dates run backwards from 10 March, so the list is newest first and the number in an
        // id is also its position: m4 is at 4 and dated the 6th.
        for (int i = 0; i < 7; ++i) {
            MeetingRef ref;
            ref.id = QStringLiteral("m%1").arg(i);
            ref.title = QStringLiteral("Riunione %1").arg(i);
            ref.date = QDateTime(QDate(2025, 3, 10 - i), QTime(9, 30));
            ref.folder = makeMeetingFolder(root,
                ref.id,
                {{QStringLiteral("notes.md"), QStringLiteral("Nota %1").arg(i).toUtf8()},
                    {QStringLiteral("transcript.txt"), "trascrizione"}});
            meetings.append(ref);
        }
    }

    QList<MeetingRef> meetings;
};

TEST_F(QuestionContextTest, usesTheIndexHitsInTheirOrder)
{
    // The order of the hits is kept even where it goes against the dates, and "gone" is skipped
    // because no meeting has that id.
    const auto result = QuestionContext::build(
        QStringList{QStringLiteral("m4"), QStringLiteral("gone"), QStringLiteral("m1"), QStringLiteral("m2")},
        meetings,
        5,
        100);
    EXPECT_EQ(result.meetings, (QList<qsizetype>{4, 1, 2}));
    // The rule stands between excerpts only, with none after the last.
    EXPECT_EQ(result.context,
        QStringLiteral("### Riunione 4 — 06/03/2025\nNota 4\n\n---\n\n"
                       "### Riunione 1 — 09/03/2025\nNota 1\n\n---\n\n"
                       "### Riunione 2 — 08/03/2025\nNota 2"));
}

TEST_F(QuestionContextTest, fallsBackToTheNewestMeetings)
{
    // No index result, an empty one and one whose ids are all unknown are treated alike: the first
    // 5 of the 7 meetings are used.
    for (const std::optional<QStringList> &hits : {std::optional<QStringList>(),
             std::optional<QStringList>(QStringList()),
             std::optional<QStringList>(QStringList{QStringLiteral("unknown")})}) {
        const auto result = QuestionContext::build(hits, meetings, 5, 100);
        EXPECT_EQ(result.meetings, (QList<qsizetype>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(result.context.startsWith(u"### Riunione 0 — 10/03/2025\nNota 0\n\n---\n\n### Riunione 1"));
    }
    EXPECT_TRUE(QuestionContext::build(std::nullopt, {}, 5, 100).context.isEmpty());
}

TEST_F(QuestionContextTest, excerptTakesTheNoteOrTheTranscriptCutInCharacters)
{
    MeetingRef ref;
    ref.title = QStringLiteral("Kickoff Acme");
    // Half past eleven at night, local time. West of UTC it is already the 4th in UTC, yet the
    // heading must show the local day.
    ref.date = QDateTime(QDate(2025, 3, 3), QTime(23, 30));
    // notes.md exists but is empty, so the transcript is taken in its place.
    ref.folder = makeMeetingFolder(tempPath(QStringLiteral("root")),
        QStringLiteral("x"),
        {{QStringLiteral("notes.md"), ""}, {QStringLiteral("transcript.txt"), "Ciao 👍🏽 a tutti"}});
    // an emoji with its skin tone is one character
    EXPECT_EQ(QuestionContext::excerpt(ref, 6), QStringLiteral("### Kickoff Acme — 03/03/2025\nCiao 👍🏽"));

    writeFile(ref.folder + QStringLiteral("/notes.md"), "# Nota");
    // Once the note holds text it wins over the transcript, which is still there.
    EXPECT_EQ(QuestionContext::excerpt(ref, 100), QStringLiteral("### Kickoff Acme — 03/03/2025\n# Nota"));

    // neither a note nor a transcript: the heading line alone
    QFile::remove(ref.folder + QStringLiteral("/notes.md"));
    QFile::remove(ref.folder + QStringLiteral("/transcript.txt"));
    EXPECT_EQ(QuestionContext::excerpt(ref, 100), QStringLiteral("### Kickoff Acme — 03/03/2025\n"));

    // the date pattern has no names, so English reads the same
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("en"));
    EXPECT_EQ(QuestionContext::excerpt(ref, 100), QStringLiteral("### Kickoff Acme — 03/03/2025\n"));
}

} // namespace
