/*
 * Drives a comparison of two meetings from the folders on disk to the request that a loopback
 * server receives, and back to the result or error shown. The page turns chosen ids into meetings
 * and starts the model, which holds the ids, the awaited state, the result and the error. Some
 * tests go through the page and others call the model directly, to reach guards the page would
 * stop earlier. Replies have to be queued before a comparison starts, and they are handled only
 * while waitUntil runs, so checks made right after a call see the awaiting state.
 */
#include "Core/ai/questions/CompareModel.h"
#include "ui/projects/ComparisonPageModel.h"
#include "ui/projects/MeetingChoiceModel.h"

#include "Core/base/DateText.h"
#include "tests/ai/LoopbackAI.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

class CompareModelTest : public LoopbackAITest
{
protected:
    // The base has to be set up first, because the wiring below takes m_manager from it.
    void SetUp() override
    {
        LoopbackAITest::SetUp();
        m_model.setManager(m_manager.get());
        m_page.setManager(m_manager.get());
        // The page's compare() takes no service, so it gets the timeouts here; tests that call the
        // model pass an AIService with the same ones.
        m_page.setServiceOptions(shortTimeouts());
        m_page.setStore(&m_store);
        m_page.setModel(&m_model);
    }

    // Both titles are set here, over any "meta.json" a caller gives, since the expected request
    // texts rely on them. The reload makes the store see the new folders.
    void twoMeetings(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
    {
        QMap<QString, QByteArray> filesA = a;
        filesA.insert(u"meta.json"_qs, R"({"title":"Kickoff ACME"})");
        QMap<QString, QByteArray> filesB = b;
        filesB.insert(u"meta.json"_qs, R"({"title":"Revisione ACME"})");
        meeting(u"2026-03-01_10-00-00"_qs, filesA);
        meeting(u"2026-04-02_10-00-00"_qs, filesB);
        m_store.reload();
    }
    void compareAndWait()
    {
        m_page.chooseA(u"2026-03-01_10-00-00"_qs);
        m_page.chooseB(u"2026-04-02_10-00-00"_qs);
        ASSERT_TRUE(m_page.canCompare());
        m_page.compare();
        ASSERT_TRUE(m_model.comparing());
        ASSERT_TRUE(waitUntil([&] { return !m_model.comparing(); }));
    }

    // The page holds pointers to the store and the model, so it is declared last and destroyed
    // first.
    MeetingStore m_store;
    CompareModel m_model;
    ComparisonPageModel m_page;
};

} // namespace

// The user text the provider receives, for what the two folders hold.
TEST_F(CompareModelTest, TheRequestCarriesBothTextsAsTheFoldersGiveThem)
{
    // One thumb is 8 bytes in UTF-8 and 4 UTF-16 units. The limit is 4,000 visible characters, or
    // 16,000 units here; a cut at 4,000 units would leave just 1,000 thumbs.
    QByteArray tenThousand;
    for (int i = 0; i < 10'000; ++i)
        tenThousand += "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // a thumb with a skin tone: one character
    QString fourThousand;
    for (int i = 0; i < 4'000; ++i)
        fourThousand += QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    struct Case {
        const char *name;
        QMap<QString, QByteArray> a;
        QMap<QString, QByteArray> b;
        QString textA;
        QString textB;
    };
    // The transcript stands in when the notes are empty or can't be decoded, but not when they
    // hold only spaces: those are sent as they are. With neither file the text is empty, and the
    // comparison still goes out.
    const QList<Case> cases = {
        {"empty notes, a transcript",
            {{u"notes.md"_qs, ""}, {u"transcript.txt"_qs, "Parla Anna."}},
            {{u"notes.md"_qs, "# Revisione\n- ok"}},
            u"Parla Anna."_qs,
            u"# Revisione\n- ok"_qs},
        {"neither file", {}, {{u"notes.md"_qs, "B"}}, QString(), u"B"_qs},
        {"notes of spaces", {{u"notes.md"_qs, "   "}, {u"transcript.txt"_qs, "no"}}, {}, u"   "_qs, QString()},
        {"not UTF-8",
            {{u"notes.md"_qs, "caff\xe8"}, {u"transcript.txt"_qs, "trascritto"}},
            {},
            u"trascritto"_qs,
            QString()},
        {"10,000 emoji", {{u"notes.md"_qs, tenThousand}}, {}, fourThousand, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty root keeps one case's files out of the next: the transcript of
        // the first case would otherwise give the second a text where none is expected.
        QDir(root()).removeRecursively();
        twoMeetings(c.a, c.b);
        m_server.enqueue(norvane(u"## In sintesi\nSimili."_qs));
        // The count before the call is also the index of the request about to be made, as sentUser
        // and sentSystem count from 0.
        const int before = m_server.requestCount();
        compareAndWait();
        ASSERT_EQ(m_server.requestCount(), before + 1);
        EXPECT_EQ(sentUser(before),
            u"RIUNIONE A — Kickoff ACME (1 mar 2026):\n\n"_qs + c.textA
                + u"\n\n---\n\nRIUNIONE B — Revisione ACME (2 apr 2026):\n\n"_qs + c.textB);
        EXPECT_EQ(sentSystem(before), AIService::comparePrompt() + AIService::aiLanguageDirective());
        EXPECT_EQ(m_model.result(), u"## In sintesi\nSimili."_qs);
        m_page.clear();
    }
}

// Nothing starts without two different meetings, without a key, or while one is awaited.
TEST_F(CompareModelTest, TheGuards)
{
    twoMeetings({{u"notes.md"_qs, "A"}}, {{u"notes.md"_qs, "B"}});
    const std::optional<Meeting> a = m_page.meeting(u"2026-03-01_10-00-00"_qs);
    const std::optional<Meeting> b = m_page.meeting(u"2026-04-02_10-00-00"_qs);
    ASSERT_TRUE(a && b);
    // An accepted call sets comparing() before it returns, so finding it false straight afterwards
    // proves that both calls were refused.
    m_model.compare(a, std::nullopt, AIService(shortTimeouts()));
    m_model.compare(a, a, AIService(shortTimeouts()));
    EXPECT_FALSE(m_model.comparing());

    m_page.chooseA(a->id);
    m_page.chooseB(a->id);
    EXPECT_TRUE(m_page.sameChosen());
    EXPECT_FALSE(m_page.canCompare());

    // This provider has no key in the fixture. Unlike the silent refusals above, this one leaves a
    // message and a remedy that points to the settings.
    m_manager->setProvider(AIProvider::openai);
    EXPECT_FALSE(m_page.hasKey());
    m_model.compare(a, b, AIService(shortTimeouts()));
    EXPECT_EQ(m_model.errorText(),
        u"Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale."_qs);
    EXPECT_EQ(m_model.errorRemedy(), int(AIService::Remedy::settings));
    EXPECT_FALSE(m_model.comparing());

    m_manager->setProvider(AIProvider::norvane);
    m_server.enqueue(norvane(u"Uno."_qs));
    // Starting a valid comparison also clears the error left by the refused one.
    m_model.compare(a, b, AIService(shortTimeouts()));
    EXPECT_TRUE(m_model.comparing());
    EXPECT_TRUE(m_model.errorText().isEmpty());
    // The meetings are swapped to show that any second call is dropped while one is awaited, not
    // just a repeat of the same pair.
    m_model.compare(b, a, AIService(shortTimeouts()));
    ASSERT_TRUE(waitUntil([&] { return !m_model.comparing(); }));
    // The count covers the whole test so far, so it also shows that no refused call reached the
    // server.
    EXPECT_EQ(m_server.requestCount(), 1);

    // A provider's failure shows its message; the result of before stays empty.
    m_server.enqueue(HttpTestServer::Reply::json("{}", 500));
    m_model.compare(a, b, AIService(shortTimeouts()));
    ASSERT_TRUE(waitUntil([&] { return !m_model.comparing(); }));
    EXPECT_FALSE(m_model.errorText().isEmpty());
    // The comparison before this one succeeded, so an empty result means the new one dropped the
    // old answer when it started.
    EXPECT_TRUE(m_model.result().isEmpty());
}

// A comparison whose reply never comes ends at "Annulla" with no failure to tell.
TEST_F(CompareModelTest, AComparisonThatNeverAnswersIsCancelled)
{
    twoMeetings({{u"notes.md"_qs, "A"}}, {{u"notes.md"_qs, "B"}});
    HttpTestServer::Reply never = norvane(u"Tardi."_qs);
    // The delay is far longer than the 5 s allowed below, so the reply can't be what ends the
    // comparison.
    never.delay = 600s;
    m_server.enqueue(never);
    m_page.chooseA(u"2026-03-01_10-00-00"_qs);
    m_page.chooseB(u"2026-04-02_10-00-00"_qs);
    m_page.compare();
    // Waiting for the server to see the request makes the cancel act on one already sent.
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    EXPECT_TRUE(m_model.comparing());
    EXPECT_TRUE(m_model.cancel());
    ASSERT_TRUE(waitUntil([&] { return !m_model.comparing(); }, 5s));
    EXPECT_TRUE(m_model.errorText().isEmpty());
    EXPECT_EQ(m_model.errorRemedy(), 0);
    EXPECT_TRUE(m_model.result().isEmpty());
    // cancel() tells whether there was anything to cancel, so it is false once the first cancel
    // has ended the comparison.
    EXPECT_FALSE(m_model.cancel());
    EXPECT_TRUE(m_page.canCompare()) << "it can be asked again";
}

// "Pulisci" while awaiting clears at once; the reply still fills the result afterwards.
TEST_F(CompareModelTest, AReplyAfterClearingFillsTheResult)
{
    twoMeetings({{u"notes.md"_qs, "A"}}, {{u"notes.md"_qs, "B"}});
    m_server.enqueue(norvane(u"Dopo."_qs));
    m_page.chooseA(u"2026-03-01_10-00-00"_qs);
    m_page.chooseB(u"2026-04-02_10-00-00"_qs);
    m_page.compare();
    // No event loop runs between compare() and clear(), so the reply can't have been handled yet.
    // Clearing drops the choices but doesn't cancel the request.
    m_page.clear();
    EXPECT_FALSE(m_page.showClear());
    EXPECT_TRUE(m_model.comparing());
    EXPECT_FALSE(m_model.idA().has_value());
    ASSERT_TRUE(waitUntil([&] { return !m_model.comparing(); }));
    EXPECT_EQ(m_model.result(), u"Dopo."_qs);
    // The choices are gone by now, so the late result alone brings the button back.
    EXPECT_TRUE(m_page.showClear());
}

// A chosen meeting moved to the trash: its placeholder shows, "Confronta" is off, "Pulisci" stays.
TEST_F(CompareModelTest, ATrashedChoiceShowsThePlaceholder)
{
    twoMeetings({{u"notes.md"_qs, "A"}}, {{u"notes.md"_qs, "B"}});
    // With a third meeting, two remain after the trashing. enoughMeetings() then stays true, and
    // only the missing choice can turn canCompare() off.
    meeting(u"2026-05-03_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Terza"})"}});
    m_store.reload();
    m_page.chooseA(u"2026-03-01_10-00-00"_qs);
    m_page.chooseB(u"2026-04-02_10-00-00"_qs);
    EXPECT_EQ(m_page.titleA(), u"Kickoff ACME"_qs);
    EXPECT_TRUE(m_page.canCompare());
    // The spy starts after the choices are made, so it counts only what the trashing causes.
    QSignalSpy state(&m_page, &ComparisonPageModel::stateChanged);
    ASSERT_TRUE(m_store.trash(*m_page.meeting(u"2026-03-01_10-00-00"_qs)));
    EXPECT_GE(state.size(), 1);
    EXPECT_EQ(m_page.titleA(), QString());
    // The model keeps the id of a meeting that is gone; that is why there is still something to
    // clear while the title is empty.
    EXPECT_EQ(m_model.idAText(), u"2026-03-01_10-00-00"_qs);
    EXPECT_FALSE(m_page.canCompare());
    EXPECT_TRUE(m_page.showClear());
    EXPECT_TRUE(m_page.enoughMeetings());
}

// The pickers' rows: every meeting, newest first, "title — d MMM yyyy".
TEST_F(CompareModelTest, ThePickersListEveryMeetingNewestFirst)
{
    // Neither meeting has notes or a transcript here: "meta.json" is enough for a meeting to be
    // listed.
    twoMeetings({}, {});
    MeetingChoiceModel choices;
    // The tester stays attached through the reload below, so it also checks the signals sent when
    // a row goes.
    QAbstractItemModelTester tester(&choices);
    choices.setStore(&m_store);
    ASSERT_EQ(choices.count(), 2);
    EXPECT_EQ(choices.data(choices.index(0), MeetingChoiceModel::LabelRole).toString(),
        u"Revisione ACME — 2 apr 2026"_qs);
    EXPECT_EQ(choices.data(choices.index(1), MeetingChoiceModel::MeetingIDRole).toString(), u"2026-03-01_10-00-00"_qs);
    // The folder is removed behind the store's back, so the row goes only with the reload. One
    // meeting is left, too few for a comparison.
    QDir(folder(u"2026-04-02_10-00-00"_qs)).removeRecursively();
    m_store.reload();
    EXPECT_EQ(choices.count(), 1);
    EXPECT_FALSE(m_page.enoughMeetings());
}
