#include "Core/ai/writer/NoteWriter.h"
#include "Core/ai/writer/NoteBrief.h"
#include "Core/base/FileIO.h"
#include "Core/files/NoteHistory.h"
#include "tests/store/StoreFixture.h"

#include <gtest/gtest.h>

namespace {

class NoteWriterTest : public StoreTest
{
};

const QDateTime kNow(QDate(2026, 3, 3), QTime(12, 0), Qt::UTC);

} // namespace

TEST_F(NoteWriterTest, TheBriefTakesTheRichestScriptTheFolderHolds)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> segments;
        bool timestamped;
        bool speakerLabeled;
        const char *scriptStart;
    };
    const Case cases[] = {
        {"no transcript.json: the argument", std::nullopt, false, false, "testo semplice"},
        {"segments without speakers: the timed text",
            QByteArray(R"([{"start":1.0,"end":2.0,"text":"Buongiorno"}])"),
            true,
            false,
            "[0:01] Buongiorno"},
        {"segments with speakers: timed, and labelled too",
            QByteArray(R"([{"start":1.0,"end":2.0,"text":"Buongiorno","speaker":"me"}])"),
            true,
            true,
            "[0:01] Tu: Buongiorno"},
        {"an undecodable file: the argument", QByteArray("[{"), false, false, "testo semplice"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = u"2026-03-0%1_10-00-00"_qs.arg(++n);
        QMap<QString, QByteArray> files{{u"meta.json"_qs, R"({"title":"Titolo salvato"})"}};
        if (c.segments)
            files.insert(u"transcript.json"_qs, *c.segments);
        const QString folder = meeting(id, files);
        MeetingStore store; // not reloaded: the meeting is unknown to it
        const NoteBrief brief
            = NoteBrief::make(folder, u"testo semplice"_qs, std::nullopt, NoteBrief::gather(store, folder), kNow);
        EXPECT_TRUE(brief.script.startsWith(QString::fromUtf8(c.scriptStart))) << qPrintable(brief.script);
        EXPECT_EQ(brief.timestamped, c.timestamped);
        EXPECT_EQ(brief.speakerLabeled, c.speakerLabeled);
        EXPECT_EQ(brief.meetingDate, kNow);
        EXPECT_EQ(brief.noteTitle, u"Titolo salvato"_qs);
    }
    const NoteBrief bare = NoteBrief::make(std::nullopt, u"t"_qs, std::nullopt, {}, kNow);
    EXPECT_EQ(bare.script, u"t"_qs);
    EXPECT_FALSE(bare.noteTitle || bare.projectName || bare.highlights || bare.attachedContext);
}

TEST_F(NoteWriterTest, PersistKeepsHistoryDoneMarksAndItsMarkers)
{
    const QString id = u"2026-03-03_10-00-00"_qs;
    const QString folder = meeting(id,
        {{u"notes.md"_qs, "# Vecchia\n## Azioni\n- [x] Inviare il verbale al cliente\n"},
            {u"meta.json"_qs, R"({"title":"T"})"}});
    const QByteArray metaBefore = metaBytes(folder);

    const auto written
        = NoteWriter::persist(u"# Nuova\n## Azioni\n- Inviare il verbale al cliente\n* Fissare la demo\n"_qs,
            folder,
            u"  miei "_qs,
            false);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, u"# Nuova\n## Azioni\n- [x] Inviare il verbale al cliente\n- [ ] Fissare la demo\n"_qs);
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), written->toUtf8());
    EXPECT_EQ(readFile(folder + u"/mynotes-synced.md"_qs), QByteArray("  miei "));
    // No "summaryTruncated" to remove: "meta.json" is not rewritten.
    EXPECT_EQ(metaBytes(folder), metaBefore);
    const auto versions = NoteHistory::versions(id, u"notes.md"_qs);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions.first().reason, NoteHistory::Reason::ai);

    ASSERT_TRUE(NoteWriter::persist(u"# Terza"_qs, folder, std::nullopt, true).has_value());
    EXPECT_TRUE(metaBytes(folder).contains("\"summaryTruncated\":true"));
    EXPECT_EQ(readFile(folder + u"/mynotes-synced.md"_qs), QByteArray());

    // A folder without a note gets one, with nothing carried over.
    const QString fresh = meeting(u"2026-03-04_10-00-00"_qs);
    EXPECT_EQ(NoteWriter::persist(u"# Prima"_qs, fresh, std::nullopt, false), u"# Prima"_qs);
}

TEST_F(NoteWriterTest, PersistNeverWritesOverANoteThatCannotBeRead)
{
    const QByteArray damaged("# Appunti \xff\xfe importanti");
    const QString folder = meeting(u"2026-03-03_10-00-00"_qs, {{u"notes.md"_qs, damaged}});
    const auto written = NoteWriter::persist(u"# Nuova"_qs, folder, std::nullopt, true);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), NoteWriter::Failure::notWritten);
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), damaged);
    EXPECT_FALSE(hasMeta(folder));
    EXPECT_FALSE(QFileInfo::exists(folder + u"/mynotes-synced.md"_qs));
}
