/*
 * Opens a meeting's page against an AI server on loopback and checks three things together: what
 * the page shows, what the meeting's folder holds and what text was sent. A test writes the
 * folder, queues the server's reply, opens the page and then asks a question, saves an answer or
 * prepares a call. Answers arrive later, so tests wait for asking() to turn false, or for the file
 * once the page is gone. The personal notes link the flows: asking, saving an answer and preparing
 * a call write the draft to "mynotes.md", and a refused write must leave the text in the draft.
 */
#include "tests/ui/detail/AIPageFixture.h"

#include "Core/files/ChatStore.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Reply = HttpTestServer::Reply;

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");
const QString kChat = QStringLiteral("chat.json");
const QString kMine = QStringLiteral("mynotes.md");

// Reduces the pairs to question and answer, in order, so that a comparison also fails on a pair
// out of place.
QList<std::pair<QString, QString>> pairsOf(const QList<QAPair> &chat)
{
    QList<std::pair<QString, QString>> out;
    for (const QAPair &pair : chat)
        out.append({pair.question, pair.answer});
    return out;
}

// Without a url the event keeps its meetingURL unset, which differs from a link the page turns
// down.
CalEvent event(const QString &id, const std::optional<QString> &url, const QStringList &attendees = {})
{
    CalEvent made;
    made.id = id;
    made.title = QStringLiteral("Call");
    made.start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    // 1800 seconds make it a half-hour call, 10:00 to 10:30 UTC.
    made.end = made.start.addSecs(1800);
    if (url)
        made.meetingURL = QUrl(*url);
    made.attendees = attendees;
    return made;
}

} // namespace

// The questions tab and the preparation of a call, on pages whose AI answers from loopback.
class QuestionsTabTest : public AIPageTest
{
protected:
    // A recorded meeting with a note, and an earlier answered question in "chat.json".
    void recorded(const QByteArray &mine = {})
    {
        Files files{{"meta.json", R"({"title":"Budget"})"},
            {"notes.md", "# Budget\n- [ ] Mandare il verbale\n"},
            {"transcript.txt", "Anna presenta il budget.\n"},
            {"chat.json", R"([{"q":"Chi c'era?","a":"Anna."}])"}};
        // Null and empty differ here: the default argument is null and leaves the file out, while
        // "" would write an empty one.
        if (!mine.isNull())
            files.append({"mynotes.md", mine});
        meeting(kId, files);
    }
    // A prepared note: no recording, no note.
    void prepared(const QByteArray &meta, const QByteArray &mine = {})
    {
        Files files{{"meta.json", meta}};
        if (!mine.isNull())
            files.append({"mynotes.md", mine});
        meeting(kId, files);
    }
    // The reply must be queued before this call. A failed ASSERT leaves this helper alone, not the
    // test that called it.
    void askAndWait(MeetingDetailViewModel &page, const QString &question)
    {
        page.questions()->setQuestion(question);
        page.questions()->ask();
        // ask() has to mark the question as pending before it returns, so a question refused on
        // the spot stops here instead of passing the wait below.
        ASSERT_TRUE(page.questions()->asking());
        // The wait ends on a failed request as well as on an answer: callers tell them apart by
        // error() and chat().
        ASSERT_TRUE(waitUntil([&] { return !page.questions()->asking(); }));
    }
};

TEST_F(QuestionsTabTest, AnAnswerIsKeptInChatJsonAndTheEarlierTurnsGoWithTheNextQuestion)
{
    recorded("Anna porta i numeri.");
    m_server.enqueue(norvane(QStringLiteral("Il budget è **approvato**.")));
    auto page = openAI(kId);
    // The stored pair is loaded before the spy exists, so the spy counts the scrolls of the new
    // question alone.
    ASSERT_EQ(page->questions()->chatModel()->count(), 1);
    // The question field's draft is written first, so that the dossier reads it.
    page->drafts()->setPersonalNotes(QStringLiteral("Anna porta i numeri. Marco no."));
    QSignalSpy scrolls(page->questions()->chatModel(), &ChatListModel::scrollRequested);

    // The spaces and the newline around the question must be gone both from the stored pair and
    // from the text sent.
    page->questions()->setQuestion(QStringLiteral("  Cosa è stato deciso?\n"));
    page->questions()->ask();
    EXPECT_TRUE(page->questions()->asking());
    EXPECT_TRUE(page->questions()->question().isEmpty());
    // No timer has been advanced since the draft changed, so it is ask() itself that wrote the
    // file, not the autosave.
    EXPECT_EQ(disk(kId, kMine), QStringLiteral("Anna porta i numeri. Marco no."));
    // One pair from "chat.json" plus the one waiting for its answer.
    ASSERT_EQ(page->questions()->chat().size(), 2);
    EXPECT_TRUE(page->questions()->chat().last().answer.isEmpty()) << "the pending pair";
    EXPECT_TRUE(page->questions()
                    ->chatModel()
                    ->data(page->questions()->chatModel()->index(1), ChatListModel::pendingRole)
                    .toBool());
    // "chat.json" is not written while the question is on its way.
    EXPECT_EQ(ChatStore::load(folder(kId)).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !page->questions()->asking(); }));

    const QList<std::pair<QString, QString>> expected{{QStringLiteral("Chi c'era?"), QStringLiteral("Anna.")},
        {QStringLiteral("Cosa è stato deciso?"), QStringLiteral("Il budget è **approvato**.")}};
    EXPECT_EQ(pairsOf(page->questions()->chat()), expected);
    EXPECT_EQ(pairsOf(ChatStore::load(folder(kId))), expected);
    EXPECT_TRUE(page->questions()->error().isEmpty());
    EXPECT_EQ(scrolls.count(), 2) << "a new pair, then its answer";

    // An ASSERT, because sentUser(0) below needs a request to read.
    ASSERT_EQ(m_server.requestCount(), 1);
    // The message opens with the dossier and closes with the new question, trimmed. The earlier
    // turn is sent as conversation, with its own labels for question and answer.
    const QString user = sentUser(0);
    EXPECT_TRUE(user.startsWith(QStringLiteral("Dossier della riunione:\n\n")));
    EXPECT_TRUE(user.contains(QStringLiteral("Marco no."))) << "the notes as on screen";
    EXPECT_TRUE(user.contains(QStringLiteral("Anna presenta il budget."))) << "the transcript";
    EXPECT_TRUE(
        user.contains(QStringLiteral("\n\n---\nConversazione finora:\n\nDomanda: Chi c'era?\nRisposta: Anna.")));
    EXPECT_TRUE(user.endsWith(QStringLiteral("\n\n---\nNuova domanda dell'utente:\nCosa è stato deciso?")));

    // A page opened after a restart finds the conversation.
    page.reset();
    auto again = openAI(kId);
    EXPECT_EQ(pairsOf(again->questions()->chat()), expected);
}

TEST_F(QuestionsTabTest, QuestionsThatCannotBeSentChangeNothing)
{
    recorded();
    // An empty error means the question is refused silently. fieldAfter holds the text exactly as
    // typed, since a refused question is not trimmed.
    struct Case {
        const char *name;
        QString question;
        AIProvider provider;
        bool busy;
        QString error;
        QString fieldAfter;
    };
    const QList<Case> cases{
        {"blank", QStringLiteral(" \n\t "), AIProvider::norvane, false, {}, QStringLiteral(" \n\t ")},
        {"no key",
            QStringLiteral("Chi decide?"),
            AIProvider::openai,
            false,
            QStringLiteral("Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale."),
            QStringLiteral("Chi decide?")},
        {"busy", QStringLiteral("E poi?"), AIProvider::norvane, true, {}, QStringLiteral("E poi?")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The manager outlives the pages of this loop, so the provider is set for every case
        // rather than left over from the one before.
        m_manager->setProvider(c.provider);
        auto page = openAI(kId);
        // The server counts requests across the cases, so the expected number starts from the
        // current count and not from zero.
        int sent = m_server.requestCount();
        if (c.busy) {
            Reply held = norvane(QStringLiteral("Dopo."));
            // The delay keeps the first question pending while the second one is tried.
            held.delay = 300ms;
            m_server.enqueue(held);
            page->questions()->setQuestion(QStringLiteral("Prima?"));
            page->questions()->ask();
            ASSERT_TRUE(page->questions()->asking());
            // The held question makes a request of its own: from a count of 0 the busy case must
            // end at 1, where a second question let through would give 2.
            ++sent;
        }
        // Taken after the held question was asked, so in the busy case it already includes the
        // pending pair, which the refused question must leave alone.
        const QList<QAPair> before = page->questions()->chat();
        page->questions()->setQuestion(c.question);
        page->questions()->ask();
        EXPECT_EQ(page->questions()->chat(), before);
        EXPECT_EQ(page->questions()->question(), c.fieldAfter) << "the question stays in the field";
        EXPECT_EQ(page->questions()->error(), c.error);
        if (c.busy) {
            // Lets the held request reach the server and finish before requests are counted and
            // the page goes away.
            ASSERT_TRUE(waitUntil([&] { return !page->questions()->asking(); }));
        }
        EXPECT_EQ(m_server.requestCount(), sent);
    }
}

TEST_F(QuestionsTabTest, AFailureTakesOnlyThePendingPairAndTheNorvaneServiceNeedsNoKey)
{
    recorded();
    // No key is stored anywhere: the Norvane AI service is asked all the same.
    m_server.enqueue(norvaneError(QStringLiteral("quota")));
    auto page = openAI(kId);
    // A copy taken before asking, as the chat gains a pending pair and must lose it again on the
    // failure.
    const QList<QAPair> before = page->questions()->chat();
    askAndWait(*page, QStringLiteral("Chi paga?"));
    // One request for one question: the failure is not retried unasked, and the retry is offered
    // to the user as the remedy.
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(pairsOf(page->questions()->chat()), pairsOf(before));
    EXPECT_EQ(page->questions()->error(), QStringLiteral("Errore Norvane AI: quota"));
    EXPECT_EQ(page->questions()->errorRemedy(), int(AIService::Remedy::retry));
    EXPECT_EQ(page->questions()->question(), QStringLiteral("Chi paga?"))
        << "the question is back, to be sent as it is";
    // The stored pair must survive on disk too, so undoing the pending pair may not empty or
    // rewrite the conversation.
    EXPECT_EQ(pairsOf(ChatStore::load(folder(kId))), pairsOf(before));

    // The next question clears the error.
    m_server.enqueue(norvane(QStringLiteral("Marco.")));
    askAndWait(*page, QStringLiteral("Chi paga?"));
    EXPECT_TRUE(page->questions()->error().isEmpty());
    // The stored pair and the new one. A trace of the failed attempt at the same question would
    // make it 3.
    EXPECT_EQ(page->questions()->chat().size(), 2);
}

TEST_F(QuestionsTabTest, ClearingWhileAQuestionIsPendingDropsItsAnswer)
{
    recorded();
    Reply held = norvane(QStringLiteral("Tardi."));
    // Long enough for clear() to run while the answer is still on its way.
    held.delay = 200ms;
    m_server.enqueue(held);
    auto page = openAI(kId);
    page->questions()->setQuestion(QStringLiteral("Chi?"));
    page->questions()->ask();
    page->questions()->clear();
    // The file goes at once, with the question still unanswered, and is looked for again at the
    // end because an answer that was still saved would bring it back.
    EXPECT_FALSE(FileIO::exists(folder(kId) + u'/' + kChat));
    ASSERT_TRUE(waitUntil([&] { return !page->questions()->asking(); }));
    EXPECT_TRUE(page->questions()->chat().isEmpty());
    EXPECT_EQ(page->questions()->chatModel()->count(), 0);
    EXPECT_FALSE(FileIO::exists(folder(kId) + u'/' + kChat));
}

// The answer to a page that went away is not lost: the meeting's "chat.json" gains the pair.
TEST_F(QuestionsTabTest, AnAnswerForAPageThatWentAwayJoinsTheMeetingsChat)
{
    recorded();
    Reply held = norvane(QStringLiteral("Il 12 marzo."));
    held.delay = 200ms;
    m_server.enqueue(held);
    auto page = openAI(kId);
    page->questions()->setQuestion(QStringLiteral("Quando?"));
    page->questions()->ask();
    // The page may go only after its request has reached the server, so that the answer belongs to
    // a question really sent.
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    page.reset();
    // With the page gone there is no asking() to watch, so the file itself is polled until the
    // stored pair has become two.
    ASSERT_TRUE(waitUntil([&] { return ChatStore::load(folder(kId)).size() == 2; }));
    const QList<std::pair<QString, QString>> expected{{QStringLiteral("Chi c'era?"), QStringLiteral("Anna.")},
        {QStringLiteral("Quando?"), QStringLiteral("Il 12 marzo.")}};
    EXPECT_EQ(pairsOf(ChatStore::load(folder(kId))), expected);
}

TEST_F(QuestionsTabTest, ASavedAnswerGoesUnderItsQuestionAndMarksEveryPairOfThatQuestion)
{
    // Rows 0 and 2 ask the same question with different answers, and the notes end in blank lines:
    // the first tests the marking, the second the joining of the text.
    meeting(kId,
        {{"meta.json", R"({"title":"Budget"})"},
            {"notes.md", "# Budget\n"},
            {"mynotes.md", "Appunti\n\n\n"},
            {"chat.json",
                R"([{"q":"Chi?","a":"Anna."},{"q":"Cosa?","a":"Il budget."},)"
                R"({"q":"Chi?","a":"Anna e Marco."}])"}});
    auto page = openAI(kId);
    ChatListModel &rows = *page->questions()->chatModel();
    // Reads the role from the model at each call, so the same lambda shows the state before and
    // after a save or an edit.
    const auto saved = [&](int row) { return rows.data(rows.index(row), ChatListModel::savedRole).toBool(); };
    EXPECT_FALSE(saved(0));

    ASSERT_TRUE(page->questions()->saveAnswer(0));
    // The blank lines after "Appunti" are dropped, then come the rule, the question as a heading
    // and the answer. Kept, they would have left a wider gap before the rule.
    const QString expected = QStringLiteral("Appunti\n\n---\n\n### Chi?\n\nAnna.");
    EXPECT_EQ(page->drafts()->personalNotes(), expected);
    EXPECT_EQ(disk(kId, kMine), expected);
    EXPECT_FALSE(page->drafts()->personalDirty());
    EXPECT_EQ(page->notice()->text(), QStringLiteral("Salvato nelle tue note"));
    EXPECT_TRUE(saved(0));
    EXPECT_TRUE(saved(2)) << "the same question";
    EXPECT_FALSE(saved(1));
    // Row 2 has another answer, "Anna e Marco.", and is refused all the same: what counts is the
    // question's heading in the notes, not the answer's text.
    EXPECT_FALSE(page->questions()->saveAnswer(2)) << "never twice";

    // Editing the heading out makes the answer savable again.
    page->drafts()->setPersonalNotes(QStringLiteral("Appunti\n\nChi?\n\nAnna."));
    EXPECT_FALSE(saved(0));
    EXPECT_FALSE(saved(2));
}

// "Salvato nelle tue note" tells only of a write that happened.
TEST_F(QuestionsTabTest, AnAnswerThatCannotBeWrittenStaysInTheDraftAndSaysSo)
{
    recorded("Appunti");
    auto page = openAI(kId);
    // Writes to the named files fail from here until the list is replaced, and an empty list lifts
    // the refusal.
    refuseWrites({kMine});
    // The result tells of the write, not of the draft: the answer has been added to the draft and
    // is not taken back.
    EXPECT_FALSE(page->questions()->saveAnswer(0));
    EXPECT_TRUE(page->notice()->failure());
    EXPECT_NE(page->notice()->text(), QStringLiteral("Salvato nelle tue note"));
    EXPECT_TRUE(page->drafts()->personalDirty());
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("Appunti\n\n---\n\n### Chi c'era?\n\nAnna."));
    EXPECT_EQ(disk(kId, kMine), QStringLiteral("Appunti"));

    // Once the disk takes writes again the autosave writes it.
    refuseWrites({});
    // The test's timers move only when advanced, so the retry runs here without a real wait. The
    // failed save must have left an autosave due within saveDelay.
    timers.advance(NoteDrafts::saveDelay);
    EXPECT_EQ(disk(kId, kMine), page->drafts()->personalNotes());
}

TEST_F(QuestionsTabTest, TheIntentGoesUnderItsHeadingBeforeTheBriefOrAReadyQuestion)
{
    // notesAfter is the draft once the intent is in, and briefIntent is the trimmed intent handed
    // to the brief, empty when there was nothing but blanks.
    struct Case {
        const char *name;
        QByteArray mine; // null: no file
        QString intent;
        QString notesAfter;
        QString briefIntent;
    };
    // Empty notes get the heading with no rule above it. "Idee\n\n \n" first loses its blank end,
    // then gets the rule and the heading. A blank intent leaves "Idee" as it is.
    const QList<Case> cases{
        {"empty notes, one word",
            {},
            QStringLiteral(" rinnovo\n"),
            QStringLiteral("## Di cosa parlerò\n\nrinnovo"),
            QStringLiteral("rinnovo")},
        {"notes ending in blank lines",
            "Idee\n\n \n",
            QStringLiteral("tempi"),
            QStringLiteral("Idee\n\n---\n\n## Di cosa parlerò\n\ntempi"),
            QStringLiteral("tempi")},
        {"blank intent", "Idee", QStringLiteral(" \n "), QStringLiteral("Idee"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepared(R"({"title":"Call"})", c.mine);
        auto page = openAI(kId);
        page->setIntentDraft(c.intent);
        page->prepare();
        // The brief opens for a blank intent too: the intent is optional.
        EXPECT_TRUE(page->showBrief());
        EXPECT_EQ(page->briefIntent(), c.briefIntent);
        EXPECT_EQ(page->drafts()->personalNotes(), c.notesAfter);
        EXPECT_EQ(disk(kId, kMine), c.mine.isNull() && c.briefIntent.isEmpty() ? QString() : c.notesAfter);
        // An intent moved into the notes empties its field, so that it is not added twice. A blank
        // one stays as typed.
        EXPECT_EQ(page->intentDraft(), c.briefIntent.isEmpty() ? c.intent : QString());
        page.reset();
        // The next case starts from an empty folder. Otherwise a case without notes would find the
        // "mynotes.md" of the one before.
        QDir(folder(kId)).removeRecursively();
    }

    // A ready question writes the intent, opens the questions tab and asks.
    prepared(R"({"title":"Call"})");
    m_server.enqueue(norvane(QStringLiteral("Chiedi dei tempi.")));
    auto page = openAI(kId);
    page->setIntentDraft(QStringLiteral("consegna"));
    page->askFromPreparation(QStringLiteral("Cosa devo chiedere"));
    EXPECT_EQ(page->tab(), MeetingDetailViewModel::Tab::ask);
    EXPECT_EQ(disk(kId, kMine), QStringLiteral("## Di cosa parlerò\n\nconsegna"));
    // The intent reaches the AI through the notes in the dossier, so nothing is handed to the
    // brief on this path.
    EXPECT_TRUE(page->briefIntent().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !page->questions()->asking(); }));
    ASSERT_EQ(page->questions()->chat().size(), 1);
    EXPECT_EQ(page->questions()->chat().first().question, QStringLiteral("Cosa devo chiedere"));
    // This holds only if the notes are written before the question is sent, as the dossier is made
    // at that moment.
    EXPECT_TRUE(sentUser(0).contains(QStringLiteral("consegna")));
}

// The brief writes "mynotes.md" and the page takes the file in: notes not on disk would be lost.
TEST_F(QuestionsTabTest, TheBriefOpensOnlyOnceTheNotesAreOnDisk)
{
    prepared(R"({"title":"Call"})", "Idee");
    auto page = openAI(kId);
    refuseWrites({kMine});
    page->setIntentDraft(QStringLiteral("contratto"));
    // The intent joins the draft before the write is tried, so after the refusal it is in the
    // notes on screen but not on disk.
    page->prepare();
    EXPECT_FALSE(page->showBrief());
    EXPECT_TRUE(page->notice()->failure());
    EXPECT_TRUE(page->drafts()->personalDirty());
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("Idee\n\n---\n\n## Di cosa parlerò\n\ncontratto"));

    refuseWrites({});
    page->prepare();
    EXPECT_TRUE(page->showBrief());
    EXPECT_EQ(disk(kId, kMine), page->drafts()->personalNotes());

    // What the brief wrote comes in as draft and baseline, rendered.
    writeFile(folder(kId) + u'/' + kMine, "## Brief\n\n- Punto");
    // Turned off first, so that finding the preview on afterwards shows that briefUsed() did it.
    page->drafts()->setPersonalPreview(false);
    page->briefUsed();
    EXPECT_FALSE(page->showBrief());
    EXPECT_TRUE(page->drafts()->personalPreview());
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("## Brief\n\n- Punto"));
    EXPECT_EQ(page->drafts()->persBaseline(), page->drafts()->personalNotes());
}

TEST_F(QuestionsTabTest, ReadyQuestionsAndTheCallLinkComeFromTheMeetingAndItsEvent)
{
    // attendee and link are separate expectations because the page looks each up by a rule of its
    // own, and one may be found without the other.
    struct Case {
        const char *name;
        QByteArray meta;
        QList<CalEvent> events;
        QString attendee;
        QString link;
    };
    const QString zoom = QStringLiteral("https://zoom.example/j/1");
    // The attendee needs the whole id; the link also takes an event whose id agrees after the
    // colon. For "cal:42" with "x:42" listed first, the attendee is Anna of "cal:42", yet the link
    // is empty, because "x:42" agrees on "42" and has no link. "locale:42" and "remoto:42" share
    // the link but not the attendees. With "abc:" nothing follows the colon, so the whole id
    // decides and "x:abc" does not match.
    const QList<Case> cases{
        {"no attendees", R"({"title":"Call","eventId":"cal:42"})", {event(QStringLiteral("cal:42"), zoom)}, {}, zoom},
        {"first attendee by whole id",
            R"({"title":"Call","eventId":"cal:42"})",
            {event(QStringLiteral("x:42"), std::nullopt, {QStringLiteral("Lia")}),
                event(QStringLiteral("cal:42"), zoom, {QStringLiteral("Anna"), QStringLiteral("Marco")})},
            QStringLiteral("Anna"),
            QString()},
        {"no matching event", R"({"title":"Call","eventId":"cal:7"})", {event(QStringLiteral("cal:42"), zoom)}, {}, {}},
        {"ids agreeing after the colon",
            R"({"title":"Call","eventId":"locale:42"})",
            {event(QString(), zoom), event(QStringLiteral("remoto:42"), zoom, {QStringLiteral("Anna")})},
            {},
            zoom},
        {"an id ending in its only colon",
            R"({"title":"Call","eventId":"abc:"})",
            {event(QStringLiteral("x:abc"), QStringLiteral("https://a.example/x")),
                event(QStringLiteral("abc:"), QStringLiteral("https://a.example/abc"))},
            {},
            QStringLiteral("https://a.example/abc")},
        {"an own link that does not parse",
            R"({"title":"Call","eventId":"cal:42","meetingURL":"http://[x"})",
            {event(QStringLiteral("cal:42"), zoom)},
            {},
            zoom},
        {"an own link first",
            R"({"title":"Call","eventId":"cal:42","meetingURL":"https://meet.example/abc"})",
            {event(QStringLiteral("cal:42"), zoom)},
            {},
            QStringLiteral("https://meet.example/abc")},
        {"an own link that is no web link", R"({"title":"Call","meetingURL":"file:///etc/passwd"})", {}, {}, {}},
        {"an event link that is no web link",
            R"({"title":"Call","eventId":"cal:42"})",
            {event(QStringLiteral("cal:42"), QStringLiteral("javascript:alert(1)"))},
            {},
            {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepared(c.meta);
        auto page = openAI(kId, c.events);
        EXPECT_EQ(page->firstAttendeeText(), c.attendee);
        QStringList prompts{QStringLiteral("Cosa devo chiedere"), QStringLiteral("Cos'è rimasto in sospeso")};
        // The third question needs a name: Anna gives "Domande per Anna", and without an attendee
        // the two fixed ones remain.
        if (!c.attendee.isEmpty())
            prompts.append(u"Domande per " + c.attendee);
        EXPECT_EQ(page->preparationPrompts(), prompts);
        // The meeting's own link comes before the event's, and one that does not parse gives way
        // to it. A link with another scheme, such as file or javascript, leaves the text empty.
        EXPECT_EQ(page->meetingCallURLText(), c.link);
        page.reset();
        QDir(folder(kId)).removeRecursively();
    }
}

TEST_F(QuestionsTabTest, TheCardShowsOnEmptyNotesAndTheButtonsOnceTheyHoldText)
{
    // Notes of blanks alone count as empty, although the file exists.
    prepared(R"({"title":"Call"})", " \n");
    auto page = openAI(kId);
    EXPECT_TRUE(page->showsPrepareCard());
    EXPECT_FALSE(page->showsPrepareButtons());
    // The switch follows the draft on screen, with no save in between.
    page->drafts()->setPersonalNotes(QStringLiteral("Idee"));
    EXPECT_FALSE(page->showsPrepareCard());
    EXPECT_TRUE(page->showsPrepareButtons());
    page.reset();

    // A recorded meeting shows neither.
    QDir(folder(kId)).removeRecursively();
    // The folder was removed, so there are no personal notes again: the card stays hidden because
    // the meeting is recorded, not because of text in the notes.
    recorded();
    page = openAI(kId);
    EXPECT_FALSE(page->showsPrepareCard());
    EXPECT_FALSE(page->showsPrepareButtons());
}

// The page hands its questions the meeting it turns to and the profile it is given later.
TEST_F(QuestionsTabTest, TheTabFollowsTheMeetingThePageTurnsToAndTheProfileItIsGiven)
{
    recorded();
    const QString other = QStringLiteral("2026-03-03_09-00-00");
    meeting(other,
        {{"meta.json", R"({"title":"Consegna"})"},
            {"transcript.txt", "Marco chiude il contratto.\n"},
            {"chat.json", R"([{"q":"Chi chiude?","a":"Marco."}])"}});
    // A fixed profile. The page is given its address, so it is declared before the page and is
    // destroyed after it.
    class Named final : public ProfileContext
    {
    public:
        QString aiContext(bool) const override { return QStringLiteral("Sono Lia, responsabile acquisti."); }
    } lia;
    auto page = openAI(kId);
    page->setProfile(&lia);
    page->setMeetingID(other);
    page->appear();
    // Both meetings hold one pair, so the count alone would not tell them apart: the question
    // checked next does.
    ASSERT_EQ(page->questions()->chatModel()->count(), 1);
    EXPECT_EQ(page->questions()->chat().first().question, QStringLiteral("Chi chiude?"));

    m_server.enqueue(norvane(QStringLiteral("Venerdì.")));
    askAndWait(*page, QStringLiteral("Quando?"));
    ASSERT_EQ(m_server.requestCount(), 1);
    // The profile travels in the system message and the dossier in the user message, so each is
    // looked for in its own place.
    EXPECT_TRUE(sentSystem(0).contains(QStringLiteral("Sono Lia, responsabile acquisti.")));
    EXPECT_TRUE(sentUser(0).contains(QStringLiteral("Marco chiude il contratto.")));
    EXPECT_EQ(ChatStore::load(folder(other)).size(), 2);
    EXPECT_EQ(ChatStore::load(folder(kId)).size(), 1) << "the first meeting's chat stays as it was";
}
