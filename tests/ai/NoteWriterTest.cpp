/*
 * Follows a note from the material in a meeting folder to the file on disk: the brief gathers
 * script, title and context, compose turns them into a request and returns the reply, and persist
 * merges that reply with the old note and writes it. The tests work on real meeting folders
 * supplied by StoreTest. The compose tests also talk to a local HTTP server that answers from a
 * queue, so an answer has to be enqueued before the blocking call. Compose and persist are
 * separate steps: a failed reply leaves nothing to persist.
 */
#include "Core/ai/writer/NoteWriter.h"
#include "Core/ai/AIEndpoints.h"
#include "Core/ai/NoteTemplate.h"
#include "Core/ai/writer/NoteBrief.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/NoteHistory.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/HttpTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

class NoteWriterTest : public StoreTest
{
};

// A fixed time passed in as the current one, so that results do not depend on the clock.
const QDateTime kNow(QDate(2026, 3, 3), QTime(12, 0), Qt::UTC);

} // namespace

TEST_F(NoteWriterTest, TheBriefTakesTheRichestScriptTheFolderHolds)
{
    struct Case {
        const char *what;
        // No value means that no transcript.json is written at all, which is a different case from
        // a file that exists but cannot be decoded; both end with the plain text argument.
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
        // Each case gets its own folder, from 2026-03-01 to 2026-03-04, so files of one case
        // cannot leak into the next. The fixed "0" before the number suits up to nine cases.
        const QString id = u"2026-03-0%1_10-00-00"_qs.arg(++n);
        QMap<QString, QByteArray> files{{u"meta.json"_qs, R"({"title":"Titolo salvato"})"}};
        if (c.segments)
            files.insert(u"transcript.json"_qs, *c.segments);
        const QString folder = meeting(id, files);
        MeetingStore store; // not reloaded: the meeting is unknown to it
        const NoteBrief brief
            = NoteBrief::make(folder, u"testo semplice"_qs, std::nullopt, NoteBrief::gather(store, folder), kNow);
        // A start of 1.0 seconds is written as "[0:01]", and the speaker "me" becomes "Tu:". The
        // argument has neither, so the beginning of the script shows which source was taken.
        EXPECT_TRUE(brief.script.startsWith(QString::fromUtf8(c.scriptStart))) << qPrintable(brief.script);
        EXPECT_EQ(brief.timestamped, c.timestamped);
        EXPECT_EQ(brief.speakerLabeled, c.speakerLabeled);
        // The folder names carry other dates, yet the brief takes the time passed in: for a
        // meeting the store does not know, the name is not used as a date.
        EXPECT_EQ(brief.meetingDate, kNow);
        // The title comes from meta.json in the folder, since the store has loaded nothing.
        EXPECT_EQ(brief.noteTitle, u"Titolo salvato"_qs);
    }
    // With no folder and nothing gathered, the script is the argument alone and the optional parts
    // stay unset, rather than being set to empty strings.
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

    // The new text has plain bullets in both styles and a final line feed, so the merge has work
    // to do: under "## Azioni" bullets become boxes, a task ticked in the old note keeps its tick,
    // and the closing line feed goes.
    const auto written
        = NoteWriter::persist(u"# Nuova\n## Azioni\n- Inviare il verbale al cliente\n* Fissare la demo\n"_qs,
            folder,
            u"  miei "_qs,
            false);
    ASSERT_TRUE(written.has_value());
    // The value returned is the merged text, not the text passed in. "Inviare il verbale al
    // cliente" was ticked in the old note and comes back as "[x]"; "Fissare la demo" is new and
    // gets an empty box.
    EXPECT_EQ(*written, u"# Nuova\n## Azioni\n- [x] Inviare il verbale al cliente\n- [ ] Fissare la demo\n"_qs);
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), written->toUtf8());
    // The personal notes are stored exactly as given, outer spaces included, unlike the note
    // itself, which is tidied.
    EXPECT_EQ(readFile(folder + u"/mynotes-synced.md"_qs), QByteArray("  miei "));
    // No "summaryTruncated" to remove: "meta.json" keeps what it held and takes only the hash
    // of the text written, by which a later regeneration tells hand edits apart.
    const QJsonObject meta = QJsonDocument::fromJson(metaBytes(folder)).object();
    EXPECT_EQ(meta.value(u"title"_qs).toString(), u"T"_qs);
    EXPECT_EQ(meta.value(u"aiNoteHash"_qs).toString(), MeetingStore::contentHash(*written));
    EXPECT_FALSE(meta.contains(u"summaryTruncated"_qs));
    EXPECT_FALSE(metaBefore.contains("aiNoteHash"));
    // History is looked up by meeting id, not by folder path. One version is expected because one
    // earlier note was replaced.
    const auto versions = NoteHistory::versions(id, u"notes.md"_qs);
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions.first().reason, NoteHistory::Reason::ai);

    // The same folder again, now with the truncation flag and no personal notes. The flag must
    // appear in meta.json, and the personal text of the first call must not linger.
    ASSERT_TRUE(NoteWriter::persist(u"# Terza"_qs, folder, std::nullopt, true).has_value());
    EXPECT_TRUE(metaBytes(folder).contains("\"summaryTruncated\":true"));
    EXPECT_EQ(readFile(folder + u"/mynotes-synced.md"_qs), QByteArray());

    // A folder without a note gets one, with nothing carried over.
    const QString fresh = meeting(u"2026-03-04_10-00-00"_qs);
    EXPECT_EQ(NoteWriter::persist(u"# Prima"_qs, fresh, std::nullopt, false), u"# Prima"_qs);
}

TEST_F(NoteWriterTest, PersistNeverWritesOverANoteThatCannotBeRead)
{
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so this note exists but cannot be
    // decoded as text.
    const QByteArray damaged("# Appunti \xff\xfe importanti");
    const QString folder = meeting(u"2026-03-03_10-00-00"_qs, {{u"notes.md"_qs, damaged}});
    // Passes the truncation flag as true, so that a write to meta.json before the old note is read
    // would show up below.
    const auto written = NoteWriter::persist(u"# Nuova"_qs, folder, std::nullopt, true);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), NoteWriter::Failure::notWritten);
    // The refusal has to come before every write: the old bytes stay as they were, and neither
    // meta.json nor the copy of the personal notes appears.
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), damaged);
    EXPECT_FALSE(hasMeta(folder));
    EXPECT_FALSE(QFileInfo::exists(folder + u"/mynotes-synced.md"_qs));
}

namespace {

class NoteComposeTest : public NoteWriterTest
{
protected:
    void SetUp() override
    {
        // The store fixture comes first, then the server, and the address last, because baseUrl()
        // is asked of a running server. A fatal failure here skips the test body, but TearDown
        // still runs.
        NoteWriterTest::SetUp();
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
    }
    void TearDown() override
    {
        // The override is static and outlives the fixture. Without this reset, later tests would
        // be sent to a server that is gone.
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        NoteWriterTest::TearDown();
    }

    // Passing no value stands for a key that was never stored, while an empty string is a stored
    // but empty one; the refusal test needs both.
    static NoteWriter::Settings openai(std::optional<QString> key = u"sk-test"_qs)
    {
        return {key, AIProvider::openai, u"gpt-test"_qs, u"generale"_qs, SummaryDetail::standard};
    }

    std::expected<AIService::Reply, NoteWriter::ComposeError> compose(const MeetingStore &store,
        NoteWriter::Settings settings,
        const std::optional<QString> &folder,
        const QString &transcript,
        const std::optional<QString> &personal = std::nullopt,
        const std::optional<QString> &templateID = std::nullopt)
    {
        // waitFor runs an event loop until the coroutine ends, so the tests can read the result
        // like that of a plain call. The timeout hook ignores the duration it is asked for and
        // always returns 5000 ms.
        return QCoro::waitFor(NoteWriter::compose(store,
            std::move(settings),
            nullptr,
            folder,
            transcript,
            personal,
            templateID,
            std::nullopt,
            AIService::Options{.timeout = [](std::chrono::seconds) { return std::chrono::milliseconds(5000); }}));
    }

    // The system prompt and the user message of the n-th request.
    std::pair<QString, QString> sent(int n) const
    {
        // A missing or unparsable request yields an empty object and then two empty strings, so
        // the comparison in the test fails with readable output instead of a crash.
        const QJsonArray messages = Json::parseObject(m_server.requests().value(n).body)
                                        .value_or(QJsonObject())
                                        .value(u"messages"_qs)
                                        .toArray();
        return {messages.at(0).toObject().value(u"content"_qs).toString(),
            messages.at(1).toObject().value(u"content"_qs).toString()};
    }

    // Builds the JSON of a chat completion with a single choice. A finish reason of "length" is
    // what makes the reply count as truncated; "stop" is a normal end.
    static HttpTestServer::Reply answer(const QString &text, const char *finish = "stop")
    {
        return HttpTestServer::Reply::json(
            QJsonDocument(QJsonObject{{u"choices"_qs,
                              QJsonArray{QJsonObject{{u"message"_qs, QJsonObject{{u"content"_qs, text}}},
                                  {u"finish_reason"_qs, QString::fromUtf8(finish)}}}}})
                .toJson(QJsonDocument::Compact));
    }

    HttpTestServer m_server;
};

} // namespace

TEST_F(NoteComposeTest, ATranscriptBecomesANoteOnDiskThroughARealExchange)
{
    const QString id = u"2026-03-03_10-00-00"_qs;
    const QString folder = meeting(id,
        {{u"meta.json"_qs, R"({"title":"Piano trimestrale"})"},
            {u"transcript.json"_qs, R"([{"start":1.0,"end":3.0,"text":"Decidiamo il budget","speaker":"other"}])"},
            {u"notes.md"_qs, "# Vecchia\n## Azioni\n- [x] Inviare il verbale\n"}});
    MeetingStore store;
    store.reload();
    // Enqueued before compose, which blocks until it has its answer.
    m_server.enqueue(answer(u"# Piano\n## Azioni\n- Inviare il verbale\n"_qs, "length"));

    const auto reply = compose(store, openai(), folder, u"Decidiamo il budget"_qs, u"  \n "_qs);
    ASSERT_TRUE(reply.has_value()) << reply.error().message().toStdString();
    EXPECT_TRUE(reply->truncated);
    const auto [system, user] = sent(0);
    EXPECT_TRUE(system.startsWith(
        NoteTemplate::generale().systemPrompt() + SummaryDetails::directive(SummaryDetail::standard)));
    // The directives follow the material: this transcript has speakers and times, so those two are
    // added, while highlights and attached context are absent and so are theirs.
    EXPECT_TRUE(system.contains(AIService::speakerAttributionDirective()));
    EXPECT_TRUE(system.contains(AIService::timecodeDirective()));
    EXPECT_FALSE(system.contains(AIService::highlightsDirective()));
    EXPECT_FALSE(system.contains(AIService::attachedContextDirective()));
    EXPECT_TRUE(system.endsWith(AIService::timecodeDirective()));
    // Full equality shows two things: the timed segments win over the plain argument, and personal
    // notes made only of white space add no block after the transcript.
    EXPECT_EQ(user,
        u"Ecco la trascrizione di "_qs + NoteTemplate::generale().sourceNoun
            + u" da trasformare in note:\n\n[0:01] Interlocutore: Decidiamo il budget"_qs)
        << qPrintable(user);

    // Text and truncation flag are handed on from the reply, so the flag seen in meta.json below
    // stems from the "length" in the server's answer.
    const auto written = NoteWriter::persist(reply->text, folder, u"  \n "_qs, reply->truncated);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), QByteArray("# Piano\n## Azioni\n- [x] Inviare il verbale"))
        << readFile(folder + u"/notes.md"_qs).constData();
    EXPECT_TRUE(metaBytes(folder).contains("\"summaryTruncated\":true"));
    EXPECT_EQ(NoteHistory::versions(id, u"notes.md"_qs).size(), 1);
}

TEST_F(NoteComposeTest, RefusalsComeBeforeAnyRequest)
{
    MeetingStore store;
    // The first case lacks both key and transcript and must report the key, which fixes the order
    // of the checks. The second has a key and a transcript of white space only.
    const struct {
        const char *what;
        NoteWriter::Settings settings;
        QString transcript;
        QString message;
    } cases[] = {
        {"no key, even without a transcript",
            openai(std::nullopt),
            u" "_qs,
            u"Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale."_qs},
        {"no transcript", openai(), u" \n\t"_qs, u"Questa riunione non ha una trascrizione da riassumere."_qs},
        {"a stored but empty key",
            openai(QString()),
            u"testo"_qs,
            AIService::AIError::noKeyFor(AIProvider::openai).message()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = compose(store, c.settings, std::nullopt, c.transcript);
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error().message(), c.message);
    }
    // Checked after all cases: a refusal must cost no network call.
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST_F(NoteComposeTest, ContextBlocksAndAnUnknownTemplate)
{
    // The synthesis file sits in the root and is keyed by project name. The "folder" value in the
    // meeting's meta.json is what ties the meeting to "Alfa"; both files must exist before the
    // store reloads.
    ASSERT_TRUE(
        FileIO::writeText(root() + u"/_synthesis.json"_qs, uR"({"Alfa":{"sig":"s","text":"Sintesi"}})"_qs).has_value());
    const QString folder = meeting(u"2026-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"folder":"Alfa"})"},
            {u"moments.json"_qs, R"([{"id":"a","at":12.0,"note":"Importante"}])"}});
    MeetingStore store;
    store.reload();
    m_server.enqueue(answer(u"nota"_qs));
    const auto reply = compose(store, openai(), folder, u"solo testo"_qs, u"appunti\n"_qs, u"nessuno"_qs);
    ASSERT_TRUE(reply.has_value()) << reply.error().message().toStdString();
    const auto [system, user] = sent(0);
    // The unknown template id "nessuno" causes no error; the prompt of "generale" is used.
    EXPECT_TRUE(system.startsWith(NoteTemplate::generale().systemPrompt()));
    EXPECT_TRUE(system.endsWith(AIService::attachedContextDirective()));
    EXPECT_TRUE(user.contains(u"\n\n---\nNote personali dell'utente (importanti, integrale):\nappunti\n"_qs));
    // The context block comes last, after the personal notes, and its heading tells the model that
    // this text was not spoken in the meeting.
    EXPECT_TRUE(user.endsWith(
        u"\n\n---\nMateriale di contesto (NON è stato detto in call: serve solo a capire i riferimenti):\n"
        "## Il progetto «Alfa» in sintesi\nSintesi"_qs));
}

TEST_F(NoteComposeTest, AnEmptyReplyWritesNothingAndSaysSo)
{
    const QString folder = meeting(u"2026-03-03_10-00-00"_qs, {{u"notes.md"_qs, "# Vecchia"}});
    MeetingStore store;
    store.reload();
    // White space alone counts as an empty reply, even though the exchange itself succeeded and
    // the finish reason is "stop".
    m_server.enqueue(answer(u" \n\t "_qs));
    const auto reply = compose(store, openai(), folder, u"testo"_qs);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().message(), u"OpenAI ha restituito una risposta vuota: riprova."_qs);
    EXPECT_EQ(reply.error().remedy(), AIService::Remedy::retry);
    EXPECT_EQ(readFile(folder + u"/notes.md"_qs), QByteArray("# Vecchia"));
}
