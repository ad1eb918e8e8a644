/*
 * Drives the pre-meeting brief sheet without its QML, against a loopback AI server, a fake
 * calendar and a library on disk. A test writes meeting folders, reloads the store, queues the
 * server's replies, and then builds a sheet and gives it a source. Opening gathers the dossier, a
 * press moves the sheet from the intent phase through loading to ready or failed, and the settled
 * signal marks the end of such a step. Saving, copying and cancelling are then judged by the
 * files, the clipboard, the signals and the requests the server counted. Replies have to be queued
 * before the press that uses them.
 */
#include "ui/home/BriefViewModel.h"

#include "Core/ai/ProfileContext.h"
#include "Core/base/FileIO.h"
#include "Core/services/CalendarStore.h"
#include "tests/ai/LoopbackAI.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/ManualTimers.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace {

// Answers with a different text for each value of the flag, so the system text sent to the server
// shows which of the two was asked for.
class FixedProfile final : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override
    {
        return addressByName ? u"Sono Sara, chiamami per nome."_qs : u"Sono Sara."_qs;
    }
};

class BriefViewModelTest : public LoopbackAITest
{
protected:
    void SetUp() override
    {
        LoopbackAITest::SetUp();
        m_store.setClock([this] { return m_clock.now(); });
        // Made after the base set-up and released before the base tear-down, in reverse order.
        m_calendar = std::make_unique<CalendarStore>(m_backend, m_clock);
    }
    void TearDown() override
    {
        m_calendar.reset();
        LoopbackAITest::TearDown();
    }

    // A fresh sheet wired to the fixture's objects, with shortened timeouts. It gets plain
    // pointers, which works because the tests keep the sheet in a local variable: it is destroyed
    // when the test body ends, before TearDown releases the calendar.
    std::unique_ptr<BriefViewModel> sheet()
    {
        auto model = std::make_unique<BriefViewModel>(shortTimeouts());
        model->setStore(&m_store);
        model->setCalendar(m_calendar.get());
        model->setManager(m_manager.get());
        model->setProfile(&m_profile);
        model->setTimers(&m_timers);
        return model;
    }
    // Returns a copy, so the result does not depend on the store's list staying as it is. An
    // unknown id gives an empty Meeting instead of a null pointer.
    Meeting stored(const QString &id) const
    {
        const Meeting *found = find(m_store, id);
        return found ? *found : Meeting{};
    }
    // An hour long, from 15:00 UTC on the day the manual clock shows, six hours after its 09:00.
    static CalEvent event(const QString &id)
    {
        CalEvent ev;
        ev.id = id;
        ev.title = u"Revisione con ACME"_qs;
        ev.start = QDateTime(QDate(2026, 12, 18), QTime(15, 0), Qt::UTC);
        ev.end = ev.start.addSecs(3600);
        return ev;
    }
    // Opens the sheet and waits until what it does at opening has settled.
    static void openAndSettle(BriefViewModel &model)
    {
        // The spy has to exist before open(). A signal sent inside the call would otherwise go
        // uncounted, and wait() sees only signals that arrive after it starts, so it would run to
        // its ten-second limit.
        QSignalSpy settled(&model, &BriefViewModel::settled);
        model.open();
        // A dossier ready at once settles within the call.
        ASSERT_TRUE(!settled.isEmpty() || settled.wait(10000));
    }
    // Takes the press as a member pointer, so prepare, prepareWithout, retry and cancel all go
    // through the same wait. The assertion ends only this helper, which is why callers check the
    // phase themselves.
    static void generateAndSettle(BriefViewModel &model, void (BriefViewModel::*press)())
    {
        QSignalSpy settled(&model, &BriefViewModel::settled);
        (model.*press)();
        ASSERT_TRUE(!settled.isEmpty() || settled.wait(10000));
    }

    // Declared before m_timers, which is built on it: members are initialised in the order of
    // their declaration.
    ManualClock m_clock{QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC)};
    ManualTimers m_timers{m_clock};
    std::shared_ptr<CalendarBackendFake> m_backend = std::make_shared<CalendarBackendFake>();
    std::unique_ptr<CalendarStore> m_calendar;
    MeetingStore m_store;
    FixedProfile m_profile;
};

} // namespace

// What "Salva nelle mie note" leaves in "mynotes.md", and in which meeting.
TEST_F(BriefViewModelTest, TheSavedBlockLandsInTheRightNotes)
{
    struct Case {
        const char *name;
        const char *notes; // of the first meeting; null: no such file
        const char *intent;
        bool without; // "Prepara senza"
        bool forEvent;
        int linked; // meetings of the event
        const char *expected; // the notes of the meeting that takes the brief
    };
    // The expected texts fix three rules. The intent gets its own section only if the notes do not
    // contain it already, compared with case, so "il piano ferie" does not count as "Il piano
    // ferie". Existing notes are followed by one blank line and a divider, whether or not they
    // ended in a newline. A meeting without notes gets neither, and its file starts at the brief's
    // heading.
    const Case cases[] = {
        {"intent",
            "abc",
            "Il piano ferie",
            false,
            false,
            0,
            "abc\n\n---\n\n## Di cosa parlerò\n\nIl piano ferie\n\n## Brief pre-meeting\n\n## Agenda\n- uno"},
        {"intent already there",
            "abc\nIl piano ferie\n",
            "Il piano ferie",
            false,
            false,
            0,
            "abc\nIl piano ferie\n\n---\n\n## Brief pre-meeting\n\n## Agenda\n- uno"},
        {"other case",
            "il piano ferie",
            "Il piano ferie",
            false,
            false,
            0,
            "il piano ferie\n\n---\n\n## Di cosa parlerò\n\nIl piano ferie\n\n## Brief pre-meeting\n\n## Agenda\n- "
            "uno"},
        {"without intent",
            "abc",
            "Il piano ferie",
            true,
            false,
            0,
            "abc\n\n---\n\n## Brief pre-meeting\n\n## Agenda\n- uno"},
        {"event with two meetings", nullptr, "", true, true, 2, "## Brief pre-meeting\n\n## Agenda\n- uno"},
        {"event without meeting", nullptr, "", true, true, 0, "## Brief pre-meeting\n\n## Agenda\n- uno"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the library of the previous case. Meetings left over with the same event id would
        // change which one takes the brief.
        QDir(root()).removeRecursively();
        // One reply for the single generation of this case. Its text appears unchanged under the
        // brief's heading.
        m_server.enqueue(norvane(u"## Agenda\n- uno"_qs));
        const CalEvent ev = event(u"ev-1"_qs);
        QMap<QString, QByteArray> files{{u"meta.json"_qs, R"({"title":"Colloquio"})"}};
        if (c.notes)
            files.insert(u"mynotes.md"_qs, c.notes);
        QStringList ids;
        // Cases about a meeting always have this one folder, so ids.first() below is valid for
        // them. Event cases get only the linked meetings, possibly none.
        if (!c.forEvent) {
            meeting(u"2026-12-01_10-00-00"_qs, files);
            ids << u"2026-12-01_10-00-00"_qs;
        }
        for (int i = 0; i < c.linked; ++i) {
            // Gives 2026-12-01 for the first and 2026-12-02 for the second, so the last one added
            // is also the newest.
            const QString id = QStringLiteral("2026-12-0%1_10-00-00").arg(i + 1);
            meeting(id, {{u"meta.json"_qs, R"({"title":"Colloquio","eventId":"ev-1"})"}});
            ids << id;
        }
        // The folders were written straight to disk, and the store knows nothing of them until it
        // reads again.
        m_store.reload();

        std::unique_ptr<BriefViewModel> model = sheet();
        if (c.forEvent)
            model->setSource(BriefSource{ev});
        else
            model->setSource(BriefSource{stored(ids.first())});
        openAndSettle(*model);
        ASSERT_EQ(model->phase(), BriefViewModel::Phase::intent);
        // Set in the "without" cases too. The fourth case has an intent typed in and shows that
        // "Prepara senza" keeps it out of the saved notes.
        model->setIntent(QString::fromUtf8(c.intent));
        generateAndSettle(*model, c.without ? &BriefViewModel::prepareWithout : &BriefViewModel::prepare);
        ASSERT_EQ(model->phase(), BriefViewModel::Phase::ready) << model->message().toStdString();

        // save() does its work within the call, so both spies are made first and read straight
        // after it, with no waiting.
        QSignalSpy used(model.get(), &BriefViewModel::used);
        QSignalSpy closed(model.get(), &BriefViewModel::closeRequested);
        model->save();
        // Fatal, because first() below needs an entry to read.
        ASSERT_EQ(used.size(), 1);
        EXPECT_EQ(closed.size(), 1);
        const QString target = used.first().first().toString();
        // The newest of the event's meetings; a new folder when it had none.
        if (c.linked == 2) {
            EXPECT_EQ(target, u"2026-12-02_10-00-00"_qs);
        }
        if (c.forEvent && c.linked == 0) {
            // The new folder is named after the clock in local time. The clock stands still in
            // this test, so the name can be worked out again afterwards.
            EXPECT_EQ(target, m_clock.now().toLocalTime().toString(u"yyyy-MM-dd_HH-mm-ss"_qs));
            // The new meeting is linked to the event and already known to the store, without a
            // reload from here.
            EXPECT_EQ(m_store.meetings(u"ev-1"_qs).size(), 1);
        }
        EXPECT_EQ(readFile(folder(target) + u"/mynotes.md"_qs), QByteArray(c.expected));
        EXPECT_TRUE(MeetingStore::hasBrief(stored(target)));
    }
}

// A non-blank intent handed in prepares at once, with the intent first in the dossier and in
// the system text; the profile is told with the name.
TEST_F(BriefViewModelTest, AnIntentHandedInPreparesAtOnceAroundIt)
{
    meeting(u"2026-12-01_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Colloquio"})"}, {u"mynotes.md"_qs, "abc"}});
    m_store.reload();
    // Queued before open(), since with an intent handed in the request goes out without any
    // further press.
    m_server.enqueue(norvane(u"Brief."_qs));
    std::unique_ptr<BriefViewModel> model = sheet();
    model->setSource(BriefSource{stored(u"2026-12-01_10-00-00"_qs)});
    model->setInitialIntent(u"  Il piano ferie \n"_qs);
    QSignalSpy settled(model.get(), &BriefViewModel::settled);
    model->open();
    ASSERT_TRUE(!settled.isEmpty() || settled.wait(10000));
    ASSERT_EQ(model->phase(), BriefViewModel::Phase::ready);
    EXPECT_EQ(model->brief(), u"Brief."_qs);
    // The sheet keeps the intent exactly as handed in. Only the copy that goes into the system
    // text is trimmed, as the directive compared below shows.
    EXPECT_EQ(model->intent(), u"  Il piano ferie \n"_qs);

    ASSERT_EQ(m_server.requestCount(), 1);
    // An exact comparison, so the order counts as well: base prompt, intent, language, profile.
    // The last argument asks for the profile that addresses the user by name.
    EXPECT_EQ(sentSystem(0),
        AIService::briefSystemPrompt() + AIService::briefIntentDirective(u"Il piano ferie"_qs)
            + AIService::aiLanguageDirective() + AIService::aiProfileDirective(m_profile, true));
    const QString user = sentUser(0);
    EXPECT_TRUE(user.startsWith(u"Dossier della riunione da preparare:\n\n"_qs)) << user.toStdString();
    const qsizetype intentAt = user.indexOf(u"Di cosa l'utente vuole parlare"_qs);
    // Greater than 0 covers both faults at once: indexOf gives -1 for a missing text, and 0 would
    // put the section before the dossier's opening line.
    EXPECT_GT(intentAt, 0);
    EXPECT_FALSE(model->sources().isEmpty());
    EXPECT_EQ(model->sourcesLine(), u"Preparato da: "_qs + model->sources().join(u" · "_qs));
}

// A sheet closed while its dossier is still built on a worker: the build ends without it.
TEST_F(BriefViewModelTest, ASheetClosedBeforeItsDossierLeavesNothingBehind)
{
    meeting(u"2026-12-01_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Colloquio"})"}, {u"mynotes.md"_qs, "abc"}});
    m_store.reload();
    // With an empty intent only the dossier is under way when the sheet goes. With the second one
    // a generation would follow it.
    for (const char *intent : {"", "Il piano ferie"}) {
        m_server.enqueue(norvane(u"Brief."_qs));
        std::unique_ptr<BriefViewModel> model = sheet();
        model->setSource(BriefSource{stored(u"2026-12-01_10-00-00"_qs)});
        model->setInitialIntent(QString::fromUtf8(intent));
        model->open();
        model.reset();
        // The order matters: first the worker finishes and posts its result, then the posted
        // events are delivered. A result still aimed at the destroyed sheet would strike here,
        // inside the loop. There is nothing to compare afterwards; the test passes by getting
        // through.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Blank intents keep the sheet on the intent pane with "Prepara" off; without a stored key
// for the provider nothing is sent; the Norvane AI service needs none.
TEST_F(BriefViewModelTest, NoKeyNoRequest)
{
    meeting(u"2026-12-01_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Colloquio"})"}, {u"mynotes.md"_qs, "abc"}});
    m_store.reload();
    std::unique_ptr<BriefViewModel> model = sheet();
    model->setSource(BriefSource{stored(u"2026-12-01_10-00-00"_qs)});
    model->setInitialIntent(u"   "_qs);
    openAndSettle(*model);
    EXPECT_EQ(model->phase(), BriefViewModel::Phase::intent);
    EXPECT_EQ(model->intent(), u"   "_qs);
    EXPECT_FALSE(model->canPrepare());
    EXPECT_EQ(model->materialLine(), u"Ho già: "_qs + model->material().join(u" · "_qs));
    // Called although canPrepare() is false, to show that the model itself refuses and does not
    // rely on a disabled button.
    model->prepare();
    EXPECT_EQ(model->phase(), BriefViewModel::Phase::intent);

    for (AIProvider provider : {AIProvider::anthropic, AIProvider::openai, AIProvider::gemini}) {
        m_manager->setProvider(provider);
        // Reaches settled without any network traffic: the missing key ends the generation as
        // failed, with the message for that provider and the remedy that points to the settings.
        generateAndSettle(*model, &BriefViewModel::prepareWithout);
        EXPECT_EQ(model->phase(), BriefViewModel::Phase::failed);
        EXPECT_EQ(model->message(), AIService::AIError::noKeyFor(provider).message());
        EXPECT_EQ(model->remedy(), int(AIService::Remedy::settings));
    }
    EXPECT_EQ(m_server.requestCount(), 0);

    // "Riprova" runs the whole generation again; a provider's failure shows its own message.
    m_manager->setProvider(AIProvider::norvane);
    // A server error with an empty JSON body. The test asks only for some message, not for its
    // wording.
    m_server.enqueue(HttpTestServer::Reply::json("{}", 500));
    generateAndSettle(*model, &BriefViewModel::retry);
    EXPECT_EQ(model->phase(), BriefViewModel::Phase::failed);
    EXPECT_FALSE(model->message().isEmpty());
    // One request in all: the three attempts without a key sent none, and the failed one is not
    // repeated by itself.
    EXPECT_EQ(m_server.requestCount(), 1);
}

// A brief whose reply never comes ends at "Annulla": back on the intent pane, no failure, and a
// late reply dropped; "Prepara" works again at once.
TEST_F(BriefViewModelTest, ABriefThatNeverAnswersIsCancelled)
{
    meeting(u"2026-12-01_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Colloquio"})"}, {u"mynotes.md"_qs, "abc"}});
    m_store.reload();
    std::unique_ptr<BriefViewModel> model = sheet();
    model->setSource(BriefSource{stored(u"2026-12-01_10-00-00"_qs)});
    openAndSettle(*model);
    HttpTestServer::Reply never = norvane(u"Tardi."_qs);
    // Far longer than the test runs, so the reply cannot arrive before the cancel.
    never.delay = 600s;
    m_server.enqueue(never);
    model->prepareWithout();
    // Waits until the server has the request. Cancelling earlier could catch the sheet while it is
    // still building its dossier, which is another path.
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == 1; }));
    EXPECT_EQ(model->phase(), BriefViewModel::Phase::loading);
    // Cancelling sends settled too, so the same helper can wait for it.
    generateAndSettle(*model, &BriefViewModel::cancel);
    EXPECT_EQ(model->phase(), BriefViewModel::Phase::intent);
    EXPECT_TRUE(model->message().isEmpty());
    EXPECT_EQ(model->remedy(), 0);

    m_server.enqueue(norvane(u"Brief."_qs));
    generateAndSettle(*model, &BriefViewModel::prepareWithout);
    EXPECT_EQ(model->phase(), BriefViewModel::Phase::ready);
    // "Tardi." here would mean that the cancelled request had still delivered its text.
    EXPECT_EQ(model->brief(), u"Brief."_qs);
}

// Two copies, at 0 and 1.0 s: "Copia" again at 1.5 s, after the first one's single shot.
TEST_F(BriefViewModelTest, CopyConfirmsForOneAndAHalfSecondsFromTheFirstPress)
{
    meeting(u"2026-12-01_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Colloquio"})"}});
    m_store.reload();
    m_server.enqueue(norvane(u"## Agenda\n- **uno**"_qs));
    std::unique_ptr<BriefViewModel> model = sheet();
    model->setSource(BriefSource{stored(u"2026-12-01_10-00-00"_qs)});
    openAndSettle(*model);
    generateAndSettle(*model, &BriefViewModel::prepareWithout);
    ASSERT_EQ(model->phase(), BriefViewModel::Phase::ready);

    model->copy();
    EXPECT_TRUE(model->copied());
    m_timers.advance(std::chrono::milliseconds(1000));
    // Copies again without extending the confirmation, which stays tied to the first press.
    model->copy();
    EXPECT_TRUE(model->copied());
    // Brings the time to 1499 ms after the first press, the last millisecond at which the
    // confirmation still shows. One more makes 1500 and turns it off.
    m_timers.advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(model->copied());
    m_timers.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(model->copied());
    // The second press's own shot falls at 2.5 s and finds it already off.
    m_timers.advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(model->copied());
    // The clipboard gets plain text: the heading and bold marks of the reply are gone, the list
    // dash stays.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"Agenda\n- uno"_qs);
}

// A write that fails keeps the sheet and its brief, with the reason; nothing is used.
TEST_F(BriefViewModelTest, AFailedWriteKeepsTheSheetAndTheBrief)
{
    const QString id = u"2026-12-01_10-00-00"_qs;
    // Only the metadata is written, since the path of the notes is taken by a folder next. The
    // inner "x" keeps that folder from being empty, so it cannot simply be removed or replaced.
    meeting(id, {{u"meta.json"_qs, R"({"title":"Colloquio"})"}});
    // A folder where the notes file should be: the write cannot replace it.
    ASSERT_TRUE(QDir(folder(id)).mkpath(u"mynotes.md/x"_qs));
    m_store.reload();
    m_server.enqueue(norvane(u"Brief."_qs));
    std::unique_ptr<BriefViewModel> model = sheet();
    model->setSource(BriefSource{stored(id)});
    openAndSettle(*model);
    generateAndSettle(*model, &BriefViewModel::prepareWithout);
    ASSERT_EQ(model->phase(), BriefViewModel::Phase::ready);

    QSignalSpy used(model.get(), &BriefViewModel::used);
    QSignalSpy closed(model.get(), &BriefViewModel::closeRequested);
    model->save();
    // A successful save sends each of these signals once. Here neither may come, or the sheet
    // would close and the brief would be lost.
    EXPECT_EQ(used.size(), 0);
    EXPECT_EQ(closed.size(), 0);
    EXPECT_EQ(model->phase(), BriefViewModel::Phase::ready);
    EXPECT_EQ(model->brief(), u"Brief."_qs);
    EXPECT_FALSE(model->saveError().isEmpty());
}
