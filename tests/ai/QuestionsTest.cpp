#include "Core/ai/ProfileContext.h"
#include "Core/ai/questions/AskAllContext.h"
#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/FollowUp.h"
#include "Core/ai/questions/MeetingQuestions.h"
#include "Core/base/Clock.h"
#include "Core/base/TextKit.h"
#include "tests/ai/LoopbackAI.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <QCoro/QCoroTask>

using namespace std::chrono_literals;
using Reply = HttpTestServer::Reply;
using Kind = AIService::AIError::Kind;

namespace {

class FixedProfile final : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override
    {
        return addressByName ? u"L'utente si chiama Anna."_qs : u"Anna lavora in Acme."_qs;
    }
};

// The questions of the earlier turns a message carries, in its order.
QStringList historyOf(const QString &message)
{
    QStringList questions;
    const QString open = u"\n\nDomanda: "_qs;
    for (qsizetype at = message.indexOf(open); at >= 0; at = message.indexOf(open, at + 1)) {
        const qsizetype start = at + open.size();
        const qsizetype end = message.indexOf(u"\nRisposta: "_qs, start);
        if (end < 0)
            break;
        questions.append(message.mid(start, end - start));
    }
    return questions;
}

ChatHistory turns(int count, const QString &answer = u"risposta"_qs)
{
    ChatHistory history;
    for (int i = 1; i <= count; ++i)
        history.append(ChatTurn{u"q%1"_qs.arg(i), answer});
    return history;
}

QStringList questions(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list.append(u"q%1"_qs.arg(i));
    return list;
}

const QString s_newQuestion = u"\n\n---\nNuova domanda dell'utente:\n"_qs;

} // namespace

TEST(MeetingQuestionsTest, AskKeepsTheNewestTurnsThatFitItsBudget)
{
    const QString question = u"Chi ha deciso?"_qs;
    const QString head = u"Dossier della riunione:\n\n"_qs;
    const ChatTurn oneTurn{u"q1"_qs, u"a1"_qs};
    const int block = TextKit::graphemeCount(u"\n\nDomanda: q1\nRisposta: a1"_qs);
    // A dossier of this length leaves exactly `block` + `spare` characters for the history.
    const auto fitting = [&](int spare) {
        return QString(120000 - 200 - TextKit::graphemeCount(head) - TextKit::graphemeCount(question) - block - spare,
            u'd');
    };
    ChatHistory unansweredLast = turns(7);
    unansweredLast.append(ChatTurn{u"q8"_qs, QString()});
    ChatHistory longNewest = turns(3);
    longNewest.append(ChatTurn{u"q4"_qs, QString(119800, u'x')});
    QString emoji;
    for (int i = 0; i < 50000; ++i)
        emoji += u"👍🏽"_qs; // one character, four code units

    struct Case {
        const char *what;
        QString dossier;
        ChatHistory history;
        QStringList sent;
    };
    const Case cases[] = {
        {"ten answered turns: the six newest, oldest first", u"D"_qs, turns(10), questions(5, 10)},
        {"an unanswered newest turn is skipped", u"D"_qs, unansweredLast, questions(2, 7)},
        {"the newest turn too long: no history, though older ones are short", u"D"_qs, longNewest, {}},
        {"a dossier over the budget: no history", QString(130000, u'd'), turns(2), {}},
        {"characters, not code units", emoji, turns(2), questions(1, 2)},
        {"a block leaving one character fits", fitting(1), {oneTurn}, {u"q1"_qs}},
        {"a block leaving nothing does not", fitting(0), {oneTurn}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = MeetingQuestions::askMessage(question, c.dossier, c.history);
        EXPECT_TRUE(message.startsWith(head + c.dossier)) << "the dossier is never cut";
        EXPECT_TRUE(message.endsWith(s_newQuestion + question));
        EXPECT_EQ(historyOf(message), c.sent);
        EXPECT_EQ(message.contains(u"\n\n---\nConversazione finora:"), !c.sent.isEmpty());
    }

    EXPECT_EQ(
        MeetingQuestions::askMessage(u"Q"_qs, u"D"_qs, {ChatTurn{u"q1"_qs, u"a1"_qs}, ChatTurn{u"q2"_qs, u"a2"_qs}}),
        u"Dossier della riunione:\n\nD\n\n---\nConversazione finora:\n\nDomanda: q1\nRisposta: a1\n\nDomanda: "
        u"q2\nRisposta: a2\n\n---\nNuova domanda dell'utente:\nQ");
}

TEST(MeetingQuestionsTest, AskAllLooksAtTheLastSixTurnsWithoutABudget)
{
    ChatHistory lastSixOpen = turns(2);
    for (int i = 3; i <= 8; ++i)
        lastSixOpen.append(ChatTurn{u"q%1"_qs.arg(i), QString()});

    struct Case {
        const char *what;
        ChatHistory history;
        QString expected;
    };
    const QString head = u"Note delle riunioni pertinenti:\n\nCTX"_qs;
    const QString conversation = u"\n\n---\nConversazione finora:"_qs;
    const Case cases[] = {
        {"no history, no header", {}, head + s_newQuestion + u"Q"},
        {"eight turns: the last six",
            turns(8, u"r"_qs),
            head + conversation
                + u"\n\nDomanda: q3\nRisposta: r\n\nDomanda: q4\nRisposta: r\n\nDomanda: q5\nRisposta: r\n\nDomanda: "
                  u"q6\nRisposta: r\n\nDomanda: q7\nRisposta: r\n\nDomanda: q8\nRisposta: r"
                + s_newQuestion + u"Q"},
        {"the last six unanswered: the header alone", lastSixOpen, head + conversation + s_newQuestion + u"Q"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MeetingQuestions::askAllMessage(u"Q"_qs, u"CTX"_qs, c.history), c.expected);
    }
    const QString huge(100000, u'a');
    const QString many = MeetingQuestions::askAllMessage(u"Q"_qs, u"CTX"_qs, turns(6, huge));
    EXPECT_EQ(historyOf(many), questions(1, 6));
}

class QuestionsTest : public LoopbackAITest
{
protected:
    AIService service() const { return AIService(shortTimeouts()); }

    template <typename T> T wait(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    FixedProfile m_profile;
};

TEST_F(QuestionsTest, EachQuestionIsOneRequestWithItsPromptsAndTheReplyText)
{
    m_server.enqueue(norvane(u" \n Marco. \n"_qs, true));
    m_server.enqueue(norvane(u"Nelle note di marzo."_qs));
    const ChatHistory history{ChatTurn{u"Prima?"_qs, u"Sì."_qs}};
    const QString folder = meeting(u"2026-12-03_15-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Fornitori"})"},
            {u"notes.md"_qs, "# Fornitori\n## Decisioni\n- Si sceglie Acme\n"},
            {u"transcript.txt"_qs, "Marco propone Acme e tutti sono d'accordo."}});
    MeetingStore store;
    store.reload();
    const MeetingDossier dossier = wait(store.dossier(*MeetingStore::meeting(folder), {}, true, std::nullopt));
    ASSERT_TRUE(dossier.text().contains(u"Marco propone Acme"));

    const MeetingQuestions::Answer one = wait(MeetingQuestions::ask(service(),
        u"Chi?"_qs,
        dossier.text(),
        history,
        AIProvider::norvane,
        u"norvane-standard"_qs,
        QString(),
        m_profile));
    ASSERT_TRUE(one.has_value()) << one.error().message().toStdString();
    EXPECT_EQ(*one, u"Marco."_qs) << "a cut-off reply still answers";
    EXPECT_EQ(sentSystem(0),
        AIService::qaSystemPrompt() + AIService::aiLanguageDirective() + u"\n\nL'utente si chiama Anna.");
    EXPECT_EQ(sentUser(0), MeetingQuestions::askMessage(u"Chi?"_qs, dossier.text(), history));
    EXPECT_TRUE(sentUser(0).startsWith(u"Dossier della riunione:\n\n" + dossier.text()));

    const MeetingQuestions::Answer all = wait(MeetingQuestions::askAllNotes(service(),
        u"Dove?"_qs,
        u"CTX"_qs,
        history,
        AIProvider::norvane,
        u"norvane-standard"_qs,
        QString(),
        m_profile));
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(*all, u"Nelle note di marzo."_qs);
    EXPECT_EQ(sentSystem(1),
        AIService::askAllSystemPrompt() + AIService::aiLanguageDirective() + u"\n\nL'utente si chiama Anna.");
    EXPECT_EQ(sentUser(1), MeetingQuestions::askAllMessage(u"Dove?"_qs, u"CTX"_qs, history));
}

TEST_F(QuestionsTest, MissingKeysStopBeforeAnyRequestAndProviderErrorsPassUnchanged)
{
    const auto everyOperation = [&](AIProvider provider, const QString &key) {
        QList<std::optional<AIService::AIError>> errors;
        const auto keep = [&](const auto &result) {
            errors.append(result ? std::nullopt : std::optional<AIService::AIError>(result.error()));
        };
        keep(wait(MeetingQuestions::ask(service(), u"Q"_qs, u"D"_qs, {}, provider, u"gpt-4o"_qs, key, m_profile)));
        keep(wait(
            MeetingQuestions::askAllNotes(service(), u"Q"_qs, u"C"_qs, {}, provider, u"gpt-4o"_qs, key, m_profile)));
        keep(wait(FollowUp::request(service(),
            FollowUpKind::email,
            u"Nota"_qs,
            folder(u"x"_qs),
            std::nullopt,
            provider,
            u"gpt-4o"_qs,
            key,
            m_profile)));
        return errors;
    };
    for (AIProvider provider : {AIProvider::anthropic, AIProvider::openai, AIProvider::gemini}) {
        for (const std::optional<AIService::AIError> &error : everyOperation(provider, QString())) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind, Kind::noKey);
        }
    }
    EXPECT_EQ(m_server.requestCount(), 0);

    m_server.setHandler([](const HttpTestServer::Request &) { return Reply::json(R"({"error":"busy"})", 529); });
    for (const std::optional<AIService::AIError> &error : everyOperation(AIProvider::openai, u"sk-test"_qs)) {
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind, Kind::http);
        EXPECT_EQ(error->message(), u"OpenAI è sovraccarico in questo momento: riprova fra qualche minuto."_qs);
        EXPECT_EQ(error->remedy(), AIService::Remedy::retry);
    }
    EXPECT_EQ(m_server.requestCount(), 3) << "nothing is retried";
}

TEST_F(QuestionsTest, FollowUpKindsKeepTheirRawValuesOrderAndTexts)
{
    struct Case {
        FollowUpKind kind;
        const char *raw;
        const char *label;
        const char *hint;
        QString prompt;
    };
    const Case cases[] = {
        {FollowUpKind::email,
            "email",
            "Prepara email",
            "Bozza pronta da rivedere e copiare. Controlla sempre prima di inviare.",
            AIService::followUpEmailPrompt()},
        {FollowUpKind::decide,
            "decide",
            "Aiutami a decidere",
            "Un ragionamento sulle opzioni. Norvane aiuta, la scelta resta tua.",
            AIService::followUpDecidePrompt()},
        {FollowUpKind::missing,
            "missing",
            "Controlla cosa manca",
            "Cosa conviene chiarire prima di considerare chiusa la riunione.",
            AIService::followUpMissingPrompt()},
    };
    QList<FollowUpKind> order;
    for (const Case &c : cases) {
        order.append(c.kind);
        EXPECT_EQ(FollowUpKinds::rawValue(c.kind), QString::fromUtf8(c.raw));
        EXPECT_EQ(FollowUpKinds::fromRaw(QString::fromUtf8(c.raw)), c.kind);
        EXPECT_EQ(FollowUpKinds::label(c.kind), QString::fromUtf8(c.label));
        EXPECT_EQ(FollowUpKinds::resultHint(c.kind), QString::fromUtf8(c.hint));
        EXPECT_EQ(FollowUpKinds::systemPrompt(c.kind), c.prompt);
    }
    EXPECT_EQ(FollowUpKinds::allCases(), order);
    for (const char *raw : {"Email", "", " decide", "mancante"})
        EXPECT_EQ(FollowUpKinds::fromRaw(QString::fromUtf8(raw)), std::nullopt) << raw;
}

TEST_F(QuestionsTest, FollowUpSendsTheShownNoteElseTheTranscript)
{
    const QString withTranscript = meeting(u"2026-12-10_09-00-00"_qs, {{u"transcript.txt"_qs, "parole dette"}});
    const QString bare = meeting(u"2026-12-11_09-00-00"_qs);
    const QDateTime date(QDate(2026, 12, 10), QTime(9, 0), QTimeZone("Europe/Rome"));
    struct Case {
        const char *what;
        QString note;
        QString folder;
        QString user;
    };
    const Case cases[] = {
        {"the note, trimmed",
            u"\n  # Nota modificata \n\n"_qs,
            withTranscript,
            u"Note della riunione:\n\n# Nota modificata"_qs},
        {"a blank note: the transcript",
            u" \n\t"_qs,
            withTranscript,
            u"Trascrizione della riunione:\n\nparole dette"_qs},
        {"no transcript either", QString(), bare, u"Trascrizione della riunione:\n\n"_qs},
    };
    int index = 0;
    QSet<QUuid> ids;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_server.enqueue(norvane(u"Gentile cliente,"_qs));
        const auto result = wait(FollowUp::request(service(),
            FollowUpKind::decide,
            c.note,
            c.folder,
            date,
            AIProvider::norvane,
            u"norvane-standard"_qs,
            QString(),
            m_profile));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->kind, FollowUpKind::decide);
        EXPECT_EQ(result->text, u"Gentile cliente,"_qs);
        EXPECT_FALSE(result->id.isNull());
        ids.insert(result->id);
        EXPECT_EQ(sentUser(index), c.user);
        EXPECT_EQ(sentSystem(index),
            AIService::followUpDecidePrompt() + AIService::aiLanguageDirective() + u"\n\nAnna lavora in Acme."
                + AIService::dateDirective(date) + AIService::plainTextDirective());
        ++index;
    }
    EXPECT_EQ(ids.size(), 3);
}

TEST_F(QuestionsTest, CalendarListsTheCommitmentsNotYetEnded)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 0), QTimeZone("Europe/Rome"));
    const auto event = [&](const char *title, QDateTime start, QDateTime end, bool online, const char *service) {
        CalEvent e;
        e.id = QString::fromUtf8(title);
        e.title = QString::fromUtf8(title);
        e.start = start;
        e.end = end;
        if (online)
            e.meetingURL = QUrl(u"https://call.example/x"_qs);
        if (service)
            e.service = QString::fromUtf8(service);
        return e;
    };
    const QList<CalEvent> events{
        event("Ieri", now.addDays(-1), now.addSecs(-60), false, nullptr),
        event("In corso", now.addSecs(-3600), now.addSecs(600), true, "Meet"),
        event("Senza servizio", now.addSecs(3600), now.addSecs(7200), true, nullptr),
        event("In sala", now.addDays(1), now.addDays(1).addSecs(3600), false, nullptr),
    };
    EXPECT_EQ(AskAllContext::calendar(events, now, 12),
        u"Prossimi impegni dal calendario:\n"
        u"- gio 17/12 09:00 — In corso (Meet)\n"
        u"- gio 17/12 11:00 — Senza servizio (call)\n"
        u"- ven 18/12 10:00 — In sala (in presenza)"_qs);
    EXPECT_EQ(AskAllContext::calendar({events.first()}, now, 12), QString());
    EXPECT_EQ(AskAllContext::calendar(events, now, 1).count(u'\n'), 1);

    QList<CalEvent> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.append(event("E", now.addSecs(3600 * (i + 1)), now.addSecs(3600 * (i + 2)), false, nullptr));
    EXPECT_EQ(AskAllContext::calendar(thirteen, now, AskAllContext::s_maxEvents).split(u'\n').size(), 1 + 12);
}

class AskAllModelTest : public QuestionsTest
{
protected:
    void SetUp() override
    {
        QuestionsTest::SetUp();
        Clock::setShared(&m_clock);
        m_model = std::make_unique<AskAllModel>(shortTimeouts());
        m_model->setManager(m_manager.get());
        m_model->setProfile(&m_profile);
        m_model->setEventsSource([this] { return m_events; });
    }
    void TearDown() override
    {
        m_model.reset();
        Clock::setShared(nullptr);
        QuestionsTest::TearDown();
    }

    void addMeetings()
    {
        meeting(u"2026-12-01_10-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Budget"})"}, {u"notes.md"_qs, "# Budget\nSi spende poco."}});
        meeting(u"2026-12-02_10-00-00"_qs,
            {{u"meta.json"_qs, R"({"title":"Lancio"})"}, {u"transcript.txt"_qs, "lancio a gennaio"}});
        m_store.reload();
        // The index's hits for every question: the budget meeting alone.
        m_store.setSearchAny(
            [](const QString &, int) { return std::optional<QStringList>(QStringList{u"2026-12-01_10-00-00"_qs}); });
    }
    void askAndWait(const QString &question)
    {
        m_model->setQuestion(question);
        m_model->ask(&m_store);
        ASSERT_TRUE(m_model->asking());
        ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }));
    }

    ManualClock m_clock{QDateTime(QDate(2026, 12, 17), QTime(9, 0), Qt::UTC)};
    MeetingStore m_store;
    QList<CalEvent> m_events;
    std::unique_ptr<AskAllModel> m_model;
};

TEST_F(AskAllModelTest, NothingIsAskedWithoutAQuestionAKeyOrAnyMaterial)
{
    addMeetings();
    m_model->setQuestion(u" \n\t "_qs);
    m_model->ask(&m_store);
    EXPECT_FALSE(m_model->error().has_value());

    m_manager->setProvider(AIProvider::anthropic);
    m_model->setQuestion(u"Budget?"_qs);
    m_model->ask(&m_store);
    EXPECT_EQ(m_model->error(),
        u"Manca la chiave API di Anthropic: aggiungila in Impostazioni ▸ Intelligenza Artificiale."_qs);
    EXPECT_EQ(m_model->errorRemedy(), int(AIService::Remedy::settings));
    EXPECT_EQ(m_model->question(), u"Budget?"_qs);

    MeetingStore empty;
    m_manager->setProvider(AIProvider::norvane);
    m_model->ask(&empty);
    EXPECT_EQ(m_model->error(), u"Non ho trovato note su cui rispondere."_qs);
    EXPECT_EQ(m_model->question(), u"Budget?"_qs);

    EXPECT_TRUE(m_model->chat().isEmpty());
    EXPECT_FALSE(m_model->asking());
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST_F(AskAllModelTest, AnsweredTurnsKeepTheirSourcesAndBecomeTheNextHistory)
{
    addMeetings();
    // The Norvane AI service is chosen and no key is stored: it needs none.
    m_server.enqueue(norvane(u"Poco."_qs));
    m_server.enqueue(norvane(u"A gennaio."_qs));
    QSignalSpy chatChanged(m_model.get(), &AskAllModel::chatChanged);

    m_model->setQuestion(u"  Quanto si spende? \n"_qs);
    m_model->ask(&m_store);
    EXPECT_TRUE(m_model->asking());
    EXPECT_TRUE(m_model->question().isEmpty());
    ASSERT_EQ(m_model->chat().size(), 1);
    EXPECT_EQ(m_model->chat().first().question, u"Quanto si spende?"_qs);
    EXPECT_TRUE(m_model->chat().first().answer.isEmpty());
    ASSERT_EQ(m_model->chat().first().sources.size(), 1);
    EXPECT_EQ(m_model->chat().first().sources.first().title, u"Budget"_qs);

    // A second press while answering changes nothing.
    m_model->setQuestion(u"Altro?"_qs);
    m_model->ask(&m_store);
    EXPECT_EQ(m_model->chat().size(), 1);
    EXPECT_EQ(m_model->question(), u"Altro?"_qs);

    ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }));
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_model->chat().first().answer, u"Poco."_qs);
    const MeetingStore::AskContext notes = m_store.askContext(u"Quanto si spende?"_qs, 8, 1600);
    EXPECT_EQ(sentUser(0), MeetingQuestions::askAllMessage(u"Quanto si spende?"_qs, notes.context, {}));
    EXPECT_EQ(m_model->chat().first().sources, notes.meetings);

    askAndWait(u"E il lancio?"_qs);
    ASSERT_EQ(m_model->chat().size(), 2);
    EXPECT_EQ(m_model->chat().at(1).answer, u"A gennaio."_qs);
    EXPECT_EQ(historyOf(sentUser(1)), QStringList{u"Quanto si spende?"_qs});
    EXPECT_FALSE(m_model->error().has_value());
    EXPECT_GE(chatChanged.size(), 4);
}

TEST_F(AskAllModelTest, UpcomingEventsAloneAreEnoughToAsk)
{
    CalEvent event;
    event.id = u"ev"_qs;
    event.title = u"Revisione"_qs;
    event.start = m_clock.now().addSecs(-3600);
    event.end = m_clock.now().addSecs(600);
    m_events = {event};
    m_server.enqueue(norvane(u"Alle 9."_qs));

    MeetingStore empty;
    m_model->setQuestion(u"Cosa ho oggi?"_qs);
    m_model->ask(&empty);
    ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }));
    const QString calendar = AskAllContext::calendar(m_events, m_clock.now(), 12);
    ASSERT_FALSE(calendar.isEmpty());
    EXPECT_EQ(sentUser(0),
        u"Note delle riunioni pertinenti:\n\n" + calendar + u"\n\n---\n\n" + s_newQuestion + u"Cosa ho oggi?");
    ASSERT_EQ(m_model->chat().size(), 1);
    EXPECT_TRUE(m_model->chat().first().sources.isEmpty());
    EXPECT_EQ(m_model->chat().first().answer, u"Alle 9."_qs);

    // An event that ended a minute ago is material no more.
    m_events.first().end = m_clock.now().addSecs(-60);
    m_model->setQuestion(u"E domani?"_qs);
    m_model->ask(&empty);
    EXPECT_EQ(m_model->error(), u"Non ho trovato note su cui rispondere."_qs);
}

TEST_F(AskAllModelTest, AFailedAnswerTakesOnlyItsOwnTurn)
{
    addMeetings();
    m_server.enqueue(norvane(u"Poco."_qs));
    m_server.enqueue(Reply::json(R"({"ok":false,"errore":"troppe_richieste"})"));
    askAndWait(u"Quanto si spende?"_qs);
    askAndWait(u"E il lancio?"_qs);

    ASSERT_EQ(m_model->chat().size(), 1);
    EXPECT_EQ(m_model->chat().first().question, u"Quanto si spende?"_qs);
    EXPECT_EQ(m_model->chat().first().answer, u"Poco."_qs);
    EXPECT_EQ(m_model->error(), u"Errore Norvane AI: troppe richieste, riprova tra poco."_qs);
    EXPECT_EQ(m_model->question(), u"E il lancio?"_qs) << "the failed question is back, to be sent as it is";

    // The next question clears the message.
    m_server.enqueue(norvane(u"Sì."_qs));
    askAndWait(u"Di nuovo?"_qs);
    EXPECT_FALSE(m_model->error().has_value());
}

// "Riprova" sends the failed question again; a reply that never comes ends at "Annulla" with
// the question back in the field, its turn gone and no failure to tell.
TEST_F(AskAllModelTest, AFailedQuestionIsRetriedAndOneThatHangsIsCancelled)
{
    addMeetings();
    m_server.enqueue(Reply::json(R"({"ok":false,"errore":"quota"})"));
    askAndWait(u"Quanto si spende?"_qs);
    EXPECT_EQ(m_model->errorRemedy(), int(AIService::Remedy::retry));
    m_model->setQuestion(QString());
    m_server.enqueue(norvane(u"Poco."_qs));
    m_model->retry(&m_store);
    ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }));
    ASSERT_EQ(m_model->chat().size(), 1);
    EXPECT_EQ(m_model->chat().first().question, u"Quanto si spende?"_qs);
    EXPECT_EQ(m_model->chat().first().answer, u"Poco."_qs);
    EXPECT_FALSE(m_model->error().has_value());

    Reply never = norvane(u"Tardi."_qs);
    never.delay = 600s;
    m_server.enqueue(never);
    m_model->setQuestion(u"E il lancio?"_qs);
    m_model->ask(&m_store);
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 3; }));
    EXPECT_EQ(m_model->chat().size(), 2) << "the pending turn shows";
    EXPECT_TRUE(m_model->cancel());
    ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }, 5s));
    EXPECT_EQ(m_model->chat().size(), 1);
    EXPECT_EQ(m_model->question(), u"E il lancio?"_qs);
    EXPECT_FALSE(m_model->error().has_value());
    EXPECT_EQ(m_model->errorRemedy(), 0);
    EXPECT_FALSE(m_model->cancel());
}

TEST_F(AskAllModelTest, AnAnswerWhoseTurnIsGoneIsDropped)
{
    addMeetings();
    m_server.enqueue(norvane(u"Tardi."_qs));
    m_model->setQuestion(u"Uno?"_qs);
    m_model->ask(&m_store);
    m_model->setChat({});
    ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }));
    EXPECT_TRUE(m_model->chat().isEmpty());

    // A chat of the same length put in its place keeps its own turn.
    m_server.enqueue(Reply::json(R"({"ok":false,"errore":"quota"})"));
    m_model->setQuestion(u"Due?"_qs);
    m_model->ask(&m_store);
    const CrossQA other{QUuid::createUuid(), u"Altra"_qs, u"Sua risposta"_qs, {}};
    m_model->setChat({other});
    ASSERT_TRUE(waitUntil([&] { return !m_model->asking(); }));
    EXPECT_EQ(m_model->chat(), QList<CrossQA>{other});
    EXPECT_EQ(m_model->error(), u"Errore Norvane AI: quota"_qs);
}
