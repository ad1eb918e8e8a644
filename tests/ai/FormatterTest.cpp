/*
 * Exercises the formatting of raw transcripts by an AI service: splitting into pieces, retrying
 * replies that were cut off, saving progress and resuming from it, and reporting failures. The
 * texts are numbered words, and the loopback server answers a chunk with its first and last word,
 * so a result such as "F(w0001-w2200)" shows which words were sent and in what order. Some tests
 * call the static split and format functions directly, while others start a job on a formatter and
 * wait until no meeting is active. Requests accumulate on the server throughout a test, so later
 * checks count from an earlier total.
 */
#include "Core/ai/formatter/TranscriptFormatter.h"
#include "Core/base/TextKit.h"
#include "Core/store/MetaFile.h"
#include "tests/ai/LoopbackAI.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
using Reply = HttpTestServer::Reply;
using Kind = AIService::AIError::Kind;

namespace {

// The user text of a request is this heading followed by the chunk; a chunk that is part of a
// longer text has s_fragment in front of the heading.
const QString s_head = u"Trascrizione grezza da formattare:\n\n"_qs;
const QString s_fragment = u"Questo è un FRAMMENTO di una trascrizione più lunga: formattalo continuando il testo, "
                           u"senza aggiungere aperture, titoli, riepiloghi o chiusure.\n\n"_qs;

// Words "w0001" … in order, each ending a sentence when `sentenceEnd` says so, ten to a line.
QString numberedWords(int count, const std::function<bool(int)> &sentenceEnd = {})
{
    QString text;
    for (int i = 1; i <= count; ++i) {
        // The line break comes before words 11, 21, 31 and so on, and a space before the others,
        // so nothing precedes the first word.
        if (i > 1)
            text += i % 10 == 1 ? u'\n' : u' ';
        // Padding to four digits keeps the words equally long up to w9999, so texts of equal word
        // count without full stops also have equal length.
        text += u"w%1"_qs.arg(i, 4, 10, QLatin1Char('0'));
        if (sentenceEnd && sentenceEnd(i))
            text += u'.';
    }
    return text;
}

QList<int> wordCounts(const QStringList &pieces)
{
    QList<int> counts;
    for (const QString &piece : pieces)
        counts.append(TranscriptFormatter::wordCount(piece));
    return counts;
}

// The chunk a formatting request carries.
QString chunkOf(const QString &user)
{
    // Searching for the heading, not assuming it at the start, also skips a fragment note before
    // it. A request without the heading gives an empty chunk.
    const qsizetype at = user.indexOf(s_head);
    return at < 0 ? QString() : user.mid(at + s_head.size());
}

QString firstWord(const QString &text)
{
    // Splits at spaces only, so callers pass text whose line breaks were already turned into
    // spaces by simplified().
    return text.section(u' ', 0, 0, QString::SectionSkipEmpty);
}

QString lastWord(const QString &text)
{
    return text.section(u' ', -1, -1, QString::SectionSkipEmpty);
}

} // namespace

TEST(TranscriptSplitTest, PiecesEndAtTheLastSentenceEndWithinTheirLastWords)
{
    struct Case {
        const char *what;
        QString text;
        int maxWords;
        QList<int> counts;
    };
    // The cases at 1951 and 1950 fix the look-back at 250 words: with a limit of 2200 it covers
    // words 1951 to 2200. A sentence end inside it closes the piece there, as with 1951 + 349 =
    // 2300; otherwise the piece takes the full 2200. In the last case the limit is 3: "a b!"
    // closes at its second word, then "c d?" does, and "e f g" is left.
    const Case cases[] = {
        {"no words", u" \n\t "_qs, 5, {}},
        {"every word ends a sentence", numberedWords(5000, [](int) { return true; }), 2200, {2200, 2200, 600}},
        {"no sentence end anywhere", numberedWords(5000), 2200, {2200, 2200, 600}},
        {"the last sentence end of the look-back wins",
            numberedWords(2300, [](int i) { return i == 1800 || i == 2000; }),
            2200,
            {2000, 300}},
        {"a sentence end before the look-back is not used",
            numberedWords(2300, [](int i) { return i == 1800; }),
            2200,
            {2200, 100}},
        {"the look-back's first word counts", numberedWords(2300, [](int i) { return i == 1951; }), 2200, {1951, 349}},
        {"the word before it does not", numberedWords(2300, [](int i) { return i == 1950; }), 2200, {2200, 100}},
        {"a piece's first word never ends it", u"a. b c d"_qs, 3, {3, 1}},
        {"question and exclamation marks end sentences too", u"a b! c d? e f g"_qs, 3, {2, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList pieces = TranscriptFormatter::splitForFormatting(c.text, c.maxWords);
        EXPECT_EQ(wordCounts(pieces), c.counts);
        if (!c.counts.isEmpty()) { // nothing lost, nothing repeated
            EXPECT_EQ(pieces.join(u' '), c.text.simplified());
        }
    }
    // A text that fits comes back as it is; a piece of a longer one has single spaces.
    EXPECT_EQ(TranscriptFormatter::splitForFormatting(u" uno\ndue\t tre "_qs, 3), QStringList{u" uno\ndue\t tre "_qs});
    // Four words exceed the limit of three, so the piece closes at "due." and the line break and
    // tab disappear. The text above has exactly three words and keeps its odd spacing.
    EXPECT_EQ(TranscriptFormatter::splitForFormatting(u"uno\ndue.\ttre quattro"_qs, 3),
        (QStringList{u"uno due."_qs, u"tre quattro"_qs}));
}

// Runs a formatter against the loopback server, with failures and cut-off replies chosen by
// request number. The sets hold numbers starting at 1, while sentUser and sentSystem take indexes
// starting at 0. A test that wants the numbering to start again resets m_answered; the server's
// own list of requests keeps growing.
class FormatterTest : public LoopbackAITest
{
protected:
    void SetUp() override
    {
        LoopbackAITest::SetUp();
        m_formatter = std::make_unique<TranscriptFormatter>(shortTimeouts());
        m_formatter->setManager(m_manager.get());
        // Each chunk comes back as "F(first-last)"; the requests listed in m_failing fail.
        m_server.setHandler([this](const HttpTestServer::Request &request) {
            // Counted up before use, so the first request is number 1. A failing request returns
            // before the truncating set is consulted.
            const int index = ++m_answered;
            if (m_failing.contains(index))
                return Reply::json(R"({"ok":false,"errore":"quota"})");
            // simplified() turns the line breaks of numberedWords into spaces, which firstWord and
            // lastWord rely on.
            const QString chunk = chunkOf(userOf(request)).simplified();
            return norvane(u"F(" + firstWord(chunk) + u"-" + lastWord(chunk) + u")", m_truncating.contains(index));
        });
    }
    void TearDown() override
    {
        // The formatter holds a plain pointer to the manager, so it goes before the base class
        // destroys the manager.
        m_formatter.reset();
        LoopbackAITest::TearDown();
    }

    Meeting meetingWith(const QString &id, const QByteArray &transcript)
    {
        const QString path = meeting(id, {{u"transcript.txt"_qs, transcript}});
        return *MeetingStore::meeting(path);
    }
    void run(const Meeting &meeting)
    {
        // format() only starts the job; the wait lets it proceed until no meeting is active,
        // whether it succeeded or failed.
        m_formatter->format(meeting, &m_store);
        ASSERT_TRUE(waitUntil([&] { return !m_formatter->activeMeetingID(); }));
    }
    static QString formatted(const Meeting &meeting)
    {
        return QString::fromUtf8(readFile(meeting.folder + u"/transcript-formatted.txt"_qs));
    }
    // The first word of the chunk of every request, in order.
    QStringList sentPieces(int from = 0) const
    {
        // Taking the requests from an index on lets a test look only at those of its latest run.
        QStringList firsts;
        const QList<HttpTestServer::Request> requests = m_server.requests();
        for (qsizetype i = from; i < requests.size(); ++i)
            firsts.append(firstWord(chunkOf(userOf(requests.at(i))).simplified()));
        return firsts;
    }
    static QStringList formatKeys(const Meeting &meeting)
    {
        // These keys are the saved progress of an unfinished job; a completed one leaves none of
        // them behind.
        QStringList keys = MetaFile::read(meeting.folder).keys();
        keys.removeIf([](const QString &key) { return !key.startsWith(u"format"); });
        return keys;
    }
    // Waits in a nested event loop, so network events are still handled while the test stands
    // still.
    template <typename T> T wait(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    std::unique_ptr<TranscriptFormatter> m_formatter;
    MeetingStore m_store;
    int m_answered = 0;
    QSet<int> m_failing;
    QSet<int> m_truncating;
};

// The result for 8000 words without a sentence end: three full pieces of 2200 and a last one of
// 1400, with a blank line between them.
const QString s_pieces = u"F(w0001-w2200)\n\nF(w2201-w4400)\n\nF(w4401-w6600)\n\nF(w6601-w8000)"_qs;

TEST_F(FormatterTest, ACutOffReplyIsHalvedTwiceAtMostAndSmallChunksNever)
{
    AIService ai(shortTimeouts());
    // Calls the static function directly, so there is no meeting, no saved progress and no
    // splitting at 2200 words beforehand.
    const auto format = [&](int words) {
        return wait(TranscriptFormatter::runFormat(ai,
            numberedWords(words),
            false,
            AIProvider::norvane,
            u"norvane-standard"_qs,
            QString(),
            {u"Rossi"_qs},
            0));
    };

    // A chunk of 250 words is too small to halve, so its cut-off reply ends the call after a
    // single request.
    m_truncating = {1};
    const auto small = format(250);
    ASSERT_FALSE(small.has_value());
    EXPECT_EQ(small.error().kind, Kind::formatTruncated);
    EXPECT_EQ(m_server.requestCount(), 1);

    // Restarting the count makes number 1 the first request of this call, although the server has
    // already seen one.
    m_answered = 0;
    m_truncating = {1};
    const auto halves = format(2000);
    ASSERT_TRUE(halves.has_value()) << halves.error().message().toStdString();
    // One request from the small chunk, then three from this call: the whole text at index 1 and
    // its two halves at indexes 2 and 3.
    ASSERT_EQ(m_server.requestCount(), 1 + 3);
    QList<int> sizes;
    for (int i = 2; i < 4; ++i) {
        const QString user = sentUser(i);
        EXPECT_TRUE(user.startsWith(s_fragment + s_head));
        sizes.append(TranscriptFormatter::wordCount(chunkOf(user)));
    }
    // The halves are not equal, but together they cover the text: 1125 + 875 = 2000. The first
    // request's cut-off reply is dropped, and the result joins only the replies to the halves.
    EXPECT_EQ(sizes, (QList<int>{1125, 875}));
    EXPECT_EQ(*halves, u"F(w0001-w1125)\n\nF(w1126-w2000)"_qs);
    EXPECT_FALSE(sentUser(1).startsWith(s_fragment)) << "the chunk itself was no fragment";
    EXPECT_EQ(sentSystem(1), AIService::transcriptFormatPrompt() + AIService::knownNamesDirective({u"Rossi"_qs}));

    // Halved, halved again, and a quarter still cut off: the whole call fails, nothing of it kept.
    m_answered = 0;
    // Request 1 is the whole text, 2 its first half and 3 the first quarter. The failure of the
    // third ends the call, so the rest of the text is never sent.
    m_truncating = {1, 2, 3};
    const auto quarters = format(2000);
    ASSERT_FALSE(quarters.has_value());
    EXPECT_EQ(quarters.error().kind, Kind::formatTruncated);
    EXPECT_EQ(m_server.requestCount(), 4 + 3);
}

TEST_F(FormatterTest, OnePieceGoesWithThinkingOffAndNoKeyTest)
{
    AIService ai(shortTimeouts());
    // Replaces the fixture's handler: the Anthropic path gets a normal answer, and any other path
    // is refused with status 401.
    m_server.setHandler([](const HttpTestServer::Request &request) {
        if (request.path == u"/v1/messages")
            return Reply::json(R"({"content":[{"type":"text","text":"Testo."}],"stop_reason":"end_turn"})");
        return Reply::json(R"({"error":{"message":"bad key"}})", 401);
    });
    const auto anthropic = wait(TranscriptFormatter::runFormat(ai,
        u"uno due"_qs,
        false,
        AIProvider::anthropic,
        u"claude-sonnet-4-5"_qs,
        u"sk-ant"_qs,
        {},
        0));
    ASSERT_TRUE(anthropic.has_value());
    EXPECT_EQ(*anthropic, u"Testo."_qs);
    // The request has to switch thinking off explicitly; leaving the field out would give an empty
    // object here and fail.
    EXPECT_EQ(body(m_server.requests().first()).value(u"thinking"_qs).toObject(),
        (QJsonObject{{u"type"_qs, u"disabled"_qs}}));

    // runFormat does not check for a key first: with an empty one the request still goes out, as
    // the total of two requests shows, and the 401 becomes the message about an invalid key. A job
    // started by format() stops earlier, with the message about a missing key.
    const auto noKey = wait(
        TranscriptFormatter::runFormat(ai, u"uno due"_qs, false, AIProvider::openai, u"gpt-4o"_qs, QString(), {}, 0));
    ASSERT_FALSE(noKey.has_value());
    EXPECT_EQ(noKey.error().message(),
        u"La chiave di OpenAI non è valida: controllala in Impostazioni ▸ Intelligenza Artificiale."_qs);
    EXPECT_EQ(m_server.requestCount(), 2);
}

TEST_F(FormatterTest, AShortTranscriptIsOnePieceFromTheStart)
{
    const QString path = meeting(u"2026-12-01_10-00-00"_qs,
        {{u"transcript.txt"_qs, numberedWords(2000).toUtf8()}, {u"meta.json"_qs, R"({"folder":"Acme"})"}});
    const Meeting one = *MeetingStore::meeting(path);
    (void)m_store.saveProjectDictionary(u"Acme"_qs, {u"Bianchi"_qs, u"Verdi"_qs});
    // 2000 words stay under the piece limit of 2200. For such a job done() is already 1 of 1 when
    // format() returns, before any reply, whereas a job of several pieces starts with the number
    // already saved.
    m_formatter->format(one, &m_store);
    EXPECT_EQ(m_formatter->activeMeetingID(), one.id);
    EXPECT_EQ(m_formatter->done(), 1);
    EXPECT_EQ(m_formatter->total(), 1);
    ASSERT_TRUE(waitUntil([&] { return !m_formatter->activeMeetingID(); }));

    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(sentUser(0), s_head + numberedWords(2000)) << "the text as it is, and no fragment";
    EXPECT_EQ(sentSystem(0),
        AIService::transcriptFormatPrompt() + AIService::knownNamesDirective({u"Bianchi"_qs, u"Verdi"_qs}))
        << "the names of the meeting's project";
    EXPECT_EQ(formatted(one), u"F(w0001-w2000)"_qs);
    // With one piece there is nothing to resume, so no progress keys remain in the meeting's
    // metadata.
    EXPECT_TRUE(formatKeys(one).isEmpty());
    EXPECT_FALSE(m_formatter->lastError(one.id));
    EXPECT_EQ(readFile(one.folder + u"/transcript.txt"_qs), numberedWords(2000).toUtf8()) << "never changed";

    // Only blanks and line breaks: no words, but not empty; sent whole.
    const Meeting blank = meetingWith(u"2026-12-02_10-00-00"_qs, " \n \n\t");
    m_server.setHandler([](const HttpTestServer::Request &) { return norvane(u"Vuoto."_qs); });
    run(blank);
    // Splitting such a text yields no pieces, yet the job still sends one request, with every
    // blank and line break as it was.
    EXPECT_EQ(sentUser(1), s_head + u" \n \n\t");
    EXPECT_EQ(formatted(blank), u"Vuoto."_qs);
}

TEST_F(FormatterTest, AnInterruptedJobResumesWithTheNextPiece)
{
    const QString raw = numberedWords(8000);
    const Meeting m = meetingWith(u"2026-12-01_10-00-00"_qs, raw.toUtf8());
    QList<std::pair<int, int>> progress;
    // The formatter is also the context object, so the connection ends with it; the replacement
    // created later adds nothing to this list.
    QObject::connect(m_formatter.get(), &TranscriptFormatter::progressChanged, m_formatter.get(), [&] {
        progress.append({m_formatter->done(), m_formatter->total()});
    });

    // 8000 words make four pieces. The third request fails, so two pieces are finished and the
    // fourth is never asked for.
    m_failing = {3};
    run(m);
    EXPECT_EQ(sentPieces(), (QStringList{u"w0001"_qs, u"w2201"_qs, u"w4401"_qs}));
    // The signal comes once at the start with 0 of 4 and again after each finished piece; the
    // failure adds no further entry.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}}));
    EXPECT_EQ(m_formatter->lastError(m.id), u"Errore Norvane AI: quota"_qs);
    EXPECT_EQ(m_formatter->lastErrorFor(u"2026-12-09_10-00-00"_qs), QString()) << "another meeting has no error";
    EXPECT_EQ(formatted(m), u"F(w0001-w2200)\n\nF(w2201-w4400)"_qs);
    const QJsonObject meta = MetaFile::read(m.folder);
    // The finished pieces are already in the text file, and the metadata tells how many of them
    // there are. Length and digest of the raw text are kept beside the count so that a later job
    // can tell whether they still belong to this transcript.
    EXPECT_EQ(meta.value(u"formatDone"_qs), QJsonValue(2));
    EXPECT_EQ(meta.value(u"formatTotal"_qs), QJsonValue(4));
    EXPECT_EQ(meta.value(u"formatRawLen"_qs), QJsonValue(TextKit::graphemeCount(raw)));
    EXPECT_EQ(meta.value(u"formatRawSHA256"_qs), QJsonValue(TranscriptFormatter::rawDigest(raw)));

    // As after a restart: a formatter of its own reads the saved progress.
    m_formatter = std::make_unique<TranscriptFormatter>(shortTimeouts());
    m_formatter->setManager(m_manager.get());
    m_failing.clear();
    m_formatter->format(m, &m_store);
    // Read before the event loop runs again, so the two saved pieces count from the start of the
    // new job.
    EXPECT_EQ(m_formatter->done(), 2);
    EXPECT_EQ(m_formatter->total(), 4);
    EXPECT_FALSE(m_formatter->lastError(m.id)) << "a new job clears the last failure";
    ASSERT_TRUE(waitUntil([&] { return !m_formatter->activeMeetingID(); }));
    // Index 3 skips the three requests of the first run. The failed third piece is sent again,
    // followed by the fourth, and both are appended to the saved text.
    EXPECT_EQ(sentPieces(3), (QStringList{u"w4401"_qs, u"w6601"_qs}));
    EXPECT_EQ(formatted(m), s_pieces);
    EXPECT_TRUE(formatKeys(m).isEmpty());
    EXPECT_EQ(m_formatter->done(), 4);
}

TEST_F(FormatterTest, SavedProgressCountsOnlyForTheSameTranscriptAndItsText)
{
    const QString raw = numberedWords(8000);
    // Unlike anything the server answers, so a resumed result shows that the saved text was kept
    // as it stood and not produced again.
    const QString saved = u"SALVATO-1\n\nSALVATO-2"_qs;
    struct Case {
        const char *what;
        QString transcript;
        bool withDigest;
        bool keepText;
        QStringList sent;
        QString result;
    };
    const QString oneMore = raw + u" w8001"_qs;
    QString sameLength = raw;
    // w7000 lies inside the fourth piece, so neither the length nor the first and last word of a
    // piece changes. Only the digest can tell the two transcripts apart.
    sameLength.replace(u"w7000"_qs, u"x7000"_qs);
    const QStringList all{u"w0001"_qs, u"w2201"_qs, u"w4401"_qs, u"w6601"_qs};
    const QStringList lastTwo{u"w4401"_qs, u"w6601"_qs};
    const QString resumed = saved + u"\n\nF(w4401-w6600)\n\nF(w6601-w8000)"_qs;
    // Resuming needs both the saved text and a matching transcript. The digest decides when there
    // is one, and the length alone when there is none. For the added word, chopped(5) removes
    // "8000)" from the expected text and "8001)" takes its place.
    const Case cases[] = {
        {"unchanged: from the third piece", raw, true, true, lastTwo, resumed},
        {"the formatted text lost: from the first", raw, true, false, all, s_pieces},
        {"one word added: from the first", oneMore, true, true, all, s_pieces.chopped(5) + u"8001)"},
        {"other words of the same length: from the first", sameLength, true, true, all, s_pieces},
        {"saved without a digest: the length decides", raw, false, true, lastTwo, resumed},
        {"saved without a digest, the text lost: from the first", raw, false, false, all, s_pieces},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Meeting m = meetingWith(u"2026-12-0%1_10-00-00"_qs.arg(++n), c.transcript.toUtf8());
        // Length and digest are those of the unchanged text in every case, even where the
        // meeting's transcript differs.
        QJsonObject meta{{u"title"_qs, u"Riunione"_qs},
            {u"formatDone"_qs, 2},
            {u"formatTotal"_qs, 4},
            {u"formatRawLen"_qs, TextKit::graphemeCount(raw)}};
        if (c.withDigest)
            meta.insert(u"formatRawSHA256"_qs, TranscriptFormatter::rawDigest(raw));
        ASSERT_TRUE(MetaFile::write(m.folder, meta));
        if (c.keepText)
            writeFile(m.folder + u"/transcript-formatted.txt"_qs, saved.toUtf8());

        const int before = m_server.requestCount();
        run(m);
        EXPECT_EQ(sentPieces(before), c.sent);
        EXPECT_EQ(formatted(m), c.result);
        // Completing the job removes its own keys and leaves the title as it was.
        EXPECT_EQ(MetaFile::read(m.folder), (QJsonObject{{u"title"_qs, u"Riunione"_qs}}));
    }
}

TEST_F(FormatterTest, OneJobAtATimeAndEachFailureForItsOwnMeeting)
{
    const Meeting a = meetingWith(u"2026-12-01_10-00-00"_qs, "uno due tre");
    const Meeting b = meetingWith(u"2026-12-02_10-00-00"_qs, "quattro cinque");
    m_server.setHandler([](const HttpTestServer::Request &) {
        Reply reply = Reply::json(R"({"ok":false,"errore":"quota"})");
        // The delay keeps the first job waiting for its reply while the second one is requested.
        reply.delay = 200ms;
        return reply;
    });
    m_formatter->format(a, &m_store);
    // A request made during a running job is dropped, not queued: b causes no request to the
    // server and gets no error.
    m_formatter->format(b, &m_store);
    EXPECT_EQ(m_formatter->activeMeetingID(), a.id);
    ASSERT_TRUE(waitUntil([&] { return !m_formatter->activeMeetingID(); }));
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_formatter->lastError(a.id), u"Errore Norvane AI: quota"_qs);
    EXPECT_FALSE(m_formatter->lastError(b.id));
    // The first piece failed, so there was no finished text to save.
    EXPECT_FALSE(QFile::exists(a.folder + u"/transcript-formatted.txt"_qs));

    // Missing, undecodable: nothing at all, and the earlier failure stays.
    const Meeting none = *MeetingStore::meeting(meeting(u"2026-12-03_10-00-00"_qs));
    // The byte 0xFF cannot occur in UTF-8, so this transcript cannot be decoded.
    const Meeting broken = meetingWith(u"2026-12-04_10-00-00"_qs, "\xff\xfe parole");
    for (const Meeting &m : {none, broken}) {
        m_formatter->format(m, &m_store);
        EXPECT_FALSE(m_formatter->activeMeetingID());
    }
    EXPECT_EQ(m_formatter->lastError(a.id), u"Errore Norvane AI: quota"_qs);

    // A provider that needs a key it does not have.
    m_manager->setProvider(AIProvider::openai);
    // The missing key is noticed before a job starts, so no meeting becomes active and no request
    // is sent. Only one failure is remembered: the one for b replaces the one for a.
    m_formatter->format(b, &m_store);
    EXPECT_FALSE(m_formatter->activeMeetingID());
    EXPECT_EQ(m_formatter->lastError(b.id),
        u"Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale."_qs);
    EXPECT_FALSE(m_formatter->lastError(a.id));
    EXPECT_EQ(m_server.requestCount(), 1);
}

TEST_F(FormatterTest, AFinalWriteThatFailsIsToldAndTheRawTranscriptStays)
{
    const Meeting m = meetingWith(u"2026-12-01_10-00-00"_qs, "uno due tre");
    // A directory with the name of the output file makes the write fail although the AI's reply
    // was good.
    ASSERT_TRUE(QDir().mkpath(m.folder + u"/transcript-formatted.txt"_qs)); // a folder where the file goes
    run(m);
    EXPECT_EQ(m_formatter->lastError(m.id),
        u"Trascrizione formattata non salvata (disco pieno o cartella non scrivibile). Liberare spazio e riprovare: "
        u"la trascrizione grezza non è stata toccata."_qs);
    EXPECT_EQ(readFile(m.folder + u"/transcript.txt"_qs), QByteArray("uno due tre"));
}
