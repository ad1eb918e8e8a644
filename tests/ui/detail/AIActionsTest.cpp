#include "tests/ui/detail/AIPageFixture.h"

#include "Core/ai/questions/DebriefRequest.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Reply = HttpTestServer::Reply;

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");
const QByteArray kSpeakers = R"([{"start":1.0,"end":3.0,"text":"Partiamo dal budget","speaker":"me"},)"
                             R"({"start":4.0,"end":6.0,"text":"Va bene","speaker":"other"}])";
const QByteArray kOneMicrophone = R"([{"start":1.0,"end":3.0,"text":"Partiamo dal budget"}])";

} // namespace

// The page's AI actions after a meeting, on providers over loopback: the self-review, the
// follow-ups.
class AIActionsTest : public AIPageTest
{
protected:
    void recorded(const QByteArray &segments, const QByteArray &mine = "Appunti")
    {
        Files files{{"meta.json", R"({"title":"Budget","folder":"Acme"})"},
            {"notes.md", "# Budget\n- [ ] Mandare il verbale\n"},
            {"transcript.txt", "Partiamo dal budget. Va bene.\n"},
            {"mynotes.md", mine}};
        if (!segments.isNull())
            files.append({"transcript.json", segments});
        meeting(kId, files);
    }
    QList<Meeting> notebook()
    {
        store.reload();
        return store.taccuinoMeetings();
    }
};

TEST_F(AIActionsTest, TheSelfReviewIsFiledUnderTheTitleItStartedWith)
{
    recorded(kSpeakers);
    Reply held = norvane(QStringLiteral("## Bene\n\nHai ascoltato.\n## Meglio\n\nChiudi prima."));
    held.delay = 200ms;
    m_server.enqueue(held);
    auto page = openAI(kId);
    page->ai()->runDebrief();
    EXPECT_TRUE(page->ai()->showDebrief()) << "the sheet opens at once";
    EXPECT_TRUE(page->ai()->debriefBusy());
    EXPECT_FALSE(page->ai()->hasDebriefResult());
    EXPECT_FALSE(page->ai()->hasDebriefError());

    // A rename while the request runs leaves the entry's title; a second start is ignored.
    ASSERT_TRUE(store.rename(*page->meeting(), QStringLiteral("Budget rivisto")).has_value());
    page->ai()->setShowDebrief(false);
    page->ai()->runDebrief();
    EXPECT_FALSE(page->ai()->showDebrief());
    ASSERT_TRUE(waitUntil([&] { return !page->ai()->debriefBusy(); }));
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(page->ai()->debriefResultText(), QStringLiteral("## Bene\n\nHai ascoltato.\n## Meglio\n\nChiudi prima."));

    const QList<Meeting> entries = notebook();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().title, QStringLiteral("Mettiti in discussione — Budget"));

    const QString user = sentUser(0);
    EXPECT_TRUE(user.startsWith(QStringLiteral("Trascrizione della conversazione (col minutaggio):\n\n[")));
    EXPECT_TRUE(user.contains(QStringLiteral("Tu: Partiamo dal budget")));
    EXPECT_TRUE(sentSystem(0).contains(DebriefRequest::speakerNote(true)));

    // The copy loses the first heading mark only.
    page->ai()->copyDebrief();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QStringLiteral("Bene\n\nHai ascoltato.\n## Meglio\n\nChiudi prima."));
}

TEST_F(AIActionsTest, ASelfReviewEndingAfterItsPageWentIsFiledAllTheSame)
{
    recorded(kOneMicrophone);
    Reply held = norvane(QStringLiteral("Con prudenza: un solo microfono."));
    held.delay = 200ms;
    m_server.enqueue(held);
    auto page = openAI(kId);
    page->ai()->runDebrief();
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    EXPECT_TRUE(sentSystem(0).contains(DebriefRequest::speakerNote(false)));
    EXPECT_FALSE(sentUser(0).contains(QStringLiteral("Tu:")));
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return notebook().size() == 1; }));
    EXPECT_EQ(notebook().first().title, QStringLiteral("Mettiti in discussione — Budget"));
}

TEST_F(AIActionsTest, ASelfReviewThatCannotStartOpensOnItsReason)
{
    struct Case {
        const char *name;
        QByteArray segments; // null: no "transcript.json"
        AIProvider provider;
        QString error;
    };
    const QList<Case> cases{
        {"no key",
            kSpeakers,
            AIProvider::anthropic,
            QStringLiteral("Manca la chiave API di Anthropic: aggiungila in Impostazioni ▸ Intelligenza Artificiale.")},
        {"no transcript",
            {},
            AIProvider::norvane,
            QStringLiteral("Serve una trascrizione per mettersi in discussione.")},
        {"no segments",
            "[]",
            AIProvider::norvane,
            QStringLiteral("Serve una trascrizione per mettersi in discussione.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorded(c.segments);
        m_manager->setProvider(c.provider);
        auto page = openAI(kId);
        page->ai()->runDebrief();
        EXPECT_TRUE(page->ai()->showDebrief());
        EXPECT_FALSE(page->ai()->debriefBusy());
        EXPECT_EQ(page->ai()->debriefErrorText(), c.error);
        EXPECT_EQ(m_server.requestCount(), 0);
        page.reset();
        QDir(folder(kId)).removeRecursively();
    }
    EXPECT_TRUE(notebook().isEmpty());
}

TEST_F(AIActionsTest, FollowUpsRunOneAtATimeAndAFailureKeepsTheResultOnShow)
{
    recorded(kSpeakers);
    Reply held = norvane(QStringLiteral("Gentile Anna,"));
    held.delay = 200ms;
    m_server.enqueue(held);
    auto page = openAI(kId);
    // A note of blanks: the transcript the card hands in is sent, unchanged.
    page->ai()->runFollowUp(int(FollowUpKind::email),
        QStringLiteral(" \n "),
        QStringLiteral(" trascrizione mostrata "));
    EXPECT_EQ(page->ai()->followupBusyRaw(), int(FollowUpKind::email));
    page->ai()->runFollowUp(int(FollowUpKind::decide), QStringLiteral("Nota"), QString());
    ASSERT_TRUE(waitUntil([&] { return page->ai()->followupBusyRaw() < 0; }));
    ASSERT_EQ(m_server.requestCount(), 1) << "the second kind was ignored";
    EXPECT_EQ(sentUser(0), QStringLiteral("Trascrizione della riunione:\n\n trascrizione mostrata "));
    ASSERT_TRUE(page->ai()->hasFollowup());
    EXPECT_EQ(page->ai()->followupKindRaw(), int(FollowUpKind::email));
    EXPECT_EQ(page->ai()->followupText(), QStringLiteral("Gentile Anna,"));
    const QString firstId = page->ai()->followupId();

    // "Rigenera" reads "transcript.txt" from disk, with the AI draft as it is.
    page->drafts()->setAiNotesDraft(QString());
    m_server.enqueue(norvaneError(QStringLiteral("quota")));
    page->ai()->regenerateFollowUp();
    ASSERT_TRUE(waitUntil([&] { return page->ai()->followupBusyRaw() < 0; }));
    EXPECT_EQ(sentUser(1), QStringLiteral("Trascrizione della riunione:\n\nPartiamo dal budget. Va bene.\n"));
    EXPECT_EQ(page->ai()->followupId(), firstId) << "a failure keeps the result";
    EXPECT_EQ(page->ai()->followupText(), QStringLiteral("Gentile Anna,"));
    EXPECT_EQ(page->ai()->followupError(), QStringLiteral("Errore Norvane AI: quota"));
    // An AI draft not yet saved goes as typed.
    page->drafts()->setAiNotesDraft(QStringLiteral("- Bozza non salvata\n"));
    m_server.enqueue(norvaneError(QStringLiteral("quota")));
    page->ai()->regenerateFollowUp();
    ASSERT_TRUE(waitUntil([&] { return page->ai()->followupBusyRaw() < 0; }));
    EXPECT_EQ(sentUser(2), QStringLiteral("Note della riunione:\n\n- Bozza non salvata"));

    // A note with text is sent alone, trimmed; a new result has a new id.
    m_server.enqueue(norvane(QStringLiteral("Opzione A.")));
    page->ai()->runFollowUp(int(FollowUpKind::decide),
        QStringLiteral("\n- Scegliere A o B\n"),
        QStringLiteral("ignorata"));
    EXPECT_TRUE(page->ai()->followupError().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return page->ai()->followupBusyRaw() < 0; }));
    EXPECT_EQ(sentUser(3), QStringLiteral("Note della riunione:\n\n- Scegliere A o B"));
    EXPECT_NE(page->ai()->followupId(), firstId);
    EXPECT_EQ(page->ai()->followupKindRaw(), int(FollowUpKind::decide));
    page->ai()->closeFollowUp();
    EXPECT_FALSE(page->ai()->hasFollowup());

    // Without a key nothing is sent.
    m_manager->setProvider(AIProvider::gemini);
    page->ai()->runFollowUp(int(FollowUpKind::missing), QStringLiteral("Nota"), QString());
    EXPECT_EQ(page->ai()->followupError(),
        QStringLiteral("Manca la chiave API di Google Gemini: aggiungila in Impostazioni ▸ Intelligenza Artificiale."));
    EXPECT_EQ(page->ai()->followupErrorRemedy(), int(AIService::Remedy::settings));
    EXPECT_EQ(page->ai()->followupBusyRaw(), -1);
    EXPECT_EQ(m_server.requestCount(), 4);
}

// Each request the page makes, against Anthropic as it fails: the text it shows says what
// happened and what to do (the settings for a bad key, a retry for the rest), "Riprova" sends
// the same request again, and a reply that never comes ends at "Annulla" with nothing to tell.
TEST_F(AIActionsTest, EveryRequestOfThePageTellsTheProvidersFailureAndCanBeCancelled)
{
    using Remedy = AIService::Remedy;
    recorded(kSpeakers);
    storeKey(AIProvider::anthropic, QStringLiteral("sk-ant-test"));
    m_manager->setProvider(AIProvider::anthropic);
    auto page = openAI(kId);
    const auto anthropicError = [](const char *type, int status) {
        return Reply::json(QByteArray(R"({"type":"error","error":{"type":")") + type + R"(","message":"x"}})", status);
    };
    const Reply answer = Reply::json(R"({"content":[{"type":"text","text":"Fatto."}],"stop_reason":"end_turn"})");
    struct Request {
        const char *name;
        std::function<void()> start;
        std::function<bool()> busy;
        std::function<bool()> cancel;
        std::function<void()> retry;
        std::function<QString()> error;
        std::function<int()> remedy;
        std::function<bool()> answered;
    };
    MeetingDetailViewModel &p = *page;
    const Request requests[] = {
        {"questions",
            [&] {
                p.questions()->setQuestion(QStringLiteral("Chi firma?"));
                p.questions()->ask();
            },
            [&] { return p.questions()->asking(); },
            [&] { return p.questions()->cancel(); },
            [&] { p.questions()->retry(); },
            [&] { return p.questions()->error(); },
            [&] { return p.questions()->errorRemedy(); },
            [&] {
                return !p.questions()->chat().isEmpty()
                    && p.questions()->chat().last().answer == QStringLiteral("Fatto.");
            }},
        {"follow-up",
            [&] { p.ai()->runFollowUp(int(FollowUpKind::email), QStringLiteral("Nota"), QString()); },
            [&] { return p.ai()->followupBusyRaw() >= 0; },
            [&] { return p.ai()->cancelFollowUp(); },
            [&] { p.ai()->retryFollowUp(); },
            [&] { return p.ai()->followupError(); },
            [&] { return p.ai()->followupErrorRemedy(); },
            [&] { return p.ai()->followupText() == QStringLiteral("Fatto."); }},
        {"self-review",
            [&] { p.ai()->runDebrief(); },
            [&] { return p.ai()->debriefBusy(); },
            [&] { return p.ai()->cancelDebrief(); },
            [&] { p.ai()->retryDebrief(); },
            [&] { return p.ai()->debriefErrorText(); },
            [&] { return p.ai()->debriefErrorRemedy(); },
            [&] { return p.ai()->debriefResultText() == QStringLiteral("Fatto."); }},
    };
    struct Failure {
        const char *name;
        Reply reply;
        QString message;
        Remedy remedy;
    };
    const Failure failures[] = {
        {"401",
            anthropicError("authentication_error", 401),
            QStringLiteral(
                "La chiave di Anthropic non è valida: controllala in Impostazioni ▸ Intelligenza Artificiale."),
            Remedy::settings},
        {"429",
            anthropicError("rate_limit_error", 429),
            QStringLiteral("Troppe richieste: Anthropic chiede di aspettare. Riprova fra un minuto."),
            Remedy::retry},
        {"529",
            anthropicError("overloaded_error", 529),
            QStringLiteral("Anthropic è sovraccarico in questo momento: riprova fra qualche minuto."),
            Remedy::retry},
        {"dropped",
            Reply::dropped(),
            QStringLiteral(
                "La connessione con Anthropic si è interrotta prima della risposta: controlla la rete e riprova."),
            Remedy::retry},
    };
    for (const Request &request : requests) {
        SCOPED_TRACE(request.name);
        for (const Failure &failure : failures) {
            SCOPED_TRACE(failure.name);
            m_server.setHandler([reply = failure.reply](const HttpTestServer::Request &) { return reply; });
            request.start();
            ASSERT_TRUE(waitUntil([&] { return !request.busy(); }));
            EXPECT_EQ(request.error(), failure.message);
            EXPECT_EQ(request.remedy(), int(failure.remedy));
        }
        // "Riprova" asks again, and the answer takes the failure's place.
        m_server.setHandler([answer](const HttpTestServer::Request &) { return answer; });
        const int sent = m_server.requestCount();
        request.retry();
        ASSERT_TRUE(waitUntil([&] { return !request.busy(); }));
        EXPECT_EQ(m_server.requestCount(), sent + 1);
        EXPECT_TRUE(request.error().isEmpty());
        EXPECT_TRUE(request.answered());

        // Never answered: cancelled at once, with no failure shown.
        Reply never = answer;
        never.delay = 600s;
        m_server.setHandler([never](const HttpTestServer::Request &) { return never; });
        request.start();
        ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == sent + 2; }));
        EXPECT_TRUE(request.busy());
        EXPECT_TRUE(request.cancel());
        ASSERT_TRUE(waitUntil([&] { return !request.busy(); }, 5s));
        EXPECT_TRUE(request.error().isEmpty());
        EXPECT_EQ(request.remedy(), 0);
        EXPECT_FALSE(request.cancel()) << "nothing left to cancel";
    }
    m_server.setHandler({});
}
