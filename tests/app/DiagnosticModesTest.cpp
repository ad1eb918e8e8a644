/*
 * Runs the diagnostic modes inside the test process, with their services replaced by ones the test
 * controls. Report text goes into a list, the exit request is recorded instead of ending the
 * process, and AI requests go to a local HTTP server that returns queued replies. A typical test
 * writes meeting folders, queues a reply, calls run() with a function that starts one mode, then
 * checks the lines, the status and the request the server received. The store, the AI manager and
 * the server live for a whole test, so successive runs in one test share their state. Two plain
 * tests cover the line rebuilding and the meeting lookup without the fixture.
 */
#include "app/diagnostics/CommandLineModes.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/ai/NoteTemplate.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingStore.h"
#include "app/diagnostics/RoundTrip.h"
#include "app/shell/LaunchOptions.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

// The report and the exit status of one mode, run in this process.
class DiagnosticModesTest : public NorvaneTest
{
protected:
    // Order matters here: the secret store and the base URL are redirected before the AI manager
    // is created, so that it starts with the test's keys and server already in place. The
    // recordings folder is resolved once into m_root, which later checks use even when the setting
    // has changed.
    void SetUp() override
    {
        NorvaneTest::SetUp();
        writeFile(tempPath(u"machine-id"_qs), "feedfacefeedfacefeedfacefeedface\n");
        SecretStore::setBackend(std::make_unique<SecretFileStore>(tempPath(u"keys"_qs), tempPath(u"machine-id"_qs)));
        ASSERT_TRUE(m_server.start());
        ASSERT_TRUE(AIEndpoints::setBaseUrlForTests(m_server.baseUrl()));
        m_root = Storage::recordingsDirectory();
        m_store.emplace();
        m_ai.emplace();
    }

    // The manager and the store go first, while the backend and folders they were created with
    // still exist. The process-wide settings are then put back, so that the next test does not
    // inherit this server's address or these keys.
    void TearDown() override
    {
        m_ai.reset();
        m_store.reset();
        AIEndpoints::setBaseUrlForTests(std::nullopt);
        SecretStore::setBackend(nullptr);
        MeetingIndex::reopenShared();
        NorvaneTest::TearDown();
    }

    QString meeting(const QString &id, const QMap<QString, QByteArray> &files)
    {
        return makeMeetingFolder(m_root, id, files);
    }

    // Runs a mode to its end; the lines it printed and its status (-1: it did not end the process).
    template <typename Start> std::pair<QStringList, int> run(Start start, const QStringList &arguments = {})
    {
        QStringList lines;
        int status = -1;
        bool ended = false;
        CommandLineModes::Services services;
        services.store = &*m_store;
        services.ai = &*m_ai;
        // One print may hold several lines. Splitting it makes each an entry of its own, so a
        // reply such as "# Piano\n- punto" is compared as two entries.
        services.out = ReportOutput([&lines](const QString &text) { lines.append(text.split(u'\n')); });
        // Only records the code. Control returns to the mode, which then has to finish by itself
        // for run() to see the end.
        services.exit = [&](int code) {
            status = code;
            ended = true;
        };
        services.panelWait = std::chrono::milliseconds(1);
        services.makeService = [] {
            // Whatever timeout the service asks for becomes five seconds, so a request that gets
            // no reply cannot hold the test for the real duration.
            return AIService(
                AIService::Options{.timeout = [](std::chrono::seconds) { return std::chrono::milliseconds(5000); }});
        };
        services.clock = &m_clock;
        services.profile = m_profile;
        // The program name takes the first position, as in a real argument list, and the options
        // under test follow it.
        CommandLineModes modes(services, LaunchOptions(QStringList{u"norvane"_qs} + arguments));
        bool done = false;
        // The lambda is a coroutine that captures by reference. Its captures live in the lambda
        // object and not in the coroutine frame, so it needs a name and must outlive the task.
        // Written as a temporary, it would leave the resumed coroutine reading dead references.
        auto await = [&]() -> QCoro::Task<> {
            QCoro::Task<> task = start(modes);
            co_await task;
            done = true;
        };
        // The task is kept in a variable so that the coroutine has an owner while waitUntil()
        // waits for done to be set.
        QCoro::Task<> awaiting = await();
        EXPECT_TRUE(waitUntil([&] { return done; }));
        (void)ended;
        return {lines, status};
    }

    // Chooses the provider before the model, then stores a key for it. The key stays for the rest
    // of the test, so a case that expects a missing key has to run before this is called.
    void useOpenAI(const QString &key = u"sk-test"_qs)
    {
        m_ai->setProvider(AIProvider::openai);
        ASSERT_TRUE(m_ai->setModel(u"gpt-test"_qs));
        ASSERT_TRUE(m_ai->saveKey(key, AIProvider::openai));
    }

    // Builds a chat completion body with a single choice. The finish reason "length" is how the
    // service reports a reply cut at its limit; the default "stop" marks a complete one.
    static HttpTestServer::Reply answer(const QString &text, const char *finish = "stop")
    {
        return HttpTestServer::Reply::json(
            QJsonDocument(QJsonObject{{u"choices"_qs,
                              QJsonArray{QJsonObject{{u"message"_qs, QJsonObject{{u"content"_qs, text}}},
                                  {u"finish_reason"_qs, QString::fromUtf8(finish)}}}}})
                .toJson(QJsonDocument::Compact));
    }

    // Returns the system and user texts of request n, counted from zero since the server started.
    // A request that was not made yields two empty strings instead of a crash, so the caller's
    // comparison is what fails.
    std::pair<QString, QString> sent(int n) const
    {
        const QJsonArray messages = Json::parseObject(m_server.requests().value(n).body)
                                        .value_or(QJsonObject())
                                        .value(u"messages"_qs)
                                        .toArray();
        return {messages.at(0).toObject().value(u"content"_qs).toString(),
            messages.at(1).toObject().value(u"content"_qs).toString()};
    }

    // Every file under the folder with its bytes.
    static QMap<QString, QByteArray> snapshot(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The key is the path relative to the folder, with its leading slash, for example
            // "/2026-03-03_10-00-00/notes.md". Snapshots of two folders can thus be matched file
            // by file.
            files.insert(path.mid(folder.size()), readFile(path));
        }
        return files;
    }

    HttpTestServer m_server;
    QString m_root;
    std::optional<MeetingStore> m_store;
    std::optional<AIManager> m_ai;
    // A fixed time, the morning after the newest meeting used in these tests, keeps reports
    // independent of the day they run.
    ManualClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 0))};
    // Null unless a test sets it before run(), which copies the pointer into the services. The
    // test keeps ownership and must keep the object alive during the run.
    const ProfileContext *m_profile = nullptr;
};

} // namespace

TEST(RoundTripTest, RebuildsToDoLinesAsTheStoreWritesThem)
{
    // An empty rebuilt value means that the line is not taken as a to-do: it has no checkbox with
    // a state, or no text is left beside the marker, as in "- [ ] ⏳". The other cases show what a
    // rewrite normalises: [X] becomes [x], the hourglass moves to the end and double spaces shrink
    // to one, while indentation stays.
    const struct {
        const char *line;
        std::optional<const char *> rebuilt;
    } cases[] = {
        {"- [ ] Chiamare Anna", "- [ ] Chiamare Anna"},
        {"- [X] Fatto", "- [x] Fatto"},
        {"- [ ] ⏳ Chiamare", "- [ ] Chiamare ⏳"},
        {"   - [ ] Rientrato", "   - [ ] Rientrato"},
        {"\t- [x] Con tab 📨", "\t- [x] Con tab 📨"},
        {"- [ ] Due  spazi", "- [ ] Due spazi"},
        {"- [ ] Inviare 📅 2026-03-05", "- [ ] Inviare 📅 2026-03-05"},
        {"- [ ] Inviare 📅 2026-03-05 14:30", "- [ ] Inviare 📅 2026-03-05 14:30"},
        {"- [ ] ⏳", std::nullopt},
        {"- [] no", std::nullopt},
        {"Una riga qualunque", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QString> rebuilt = RoundTrip::rebuild(QString::fromUtf8(c.line));
        EXPECT_EQ(rebuilt, c.rebuilt ? std::optional<QString>(QString::fromUtf8(*c.rebuilt)) : std::nullopt) << c.line;
    }
}

TEST(DiagnosticLookupTest, ExactIdFirstThenTitleOrIdPieces)
{
    const QList<Meeting> meetings = {
        {.id = u"2026-03-03_10-00-00"_qs, .title = u"Budget Q2"_qs},
        {.id = u"2026-03-02_09-00-00"_qs, .title = u"2026-03-03_10-00-00"_qs},
        {.id = u"2026-03-01_09-00-00"_qs, .title = u"Riunione BUDGET"_qs},
    };
    // The second meeting has this very id as its title. A search by title alone would return that
    // one, so this passes only if the exact id is tried first.
    EXPECT_EQ(CommandLineModes::findMeeting(meetings, u"2026-03-03_10-00-00"_qs, false)->id, u"2026-03-03_10-00-00"_qs);
    // Both "Budget Q2" and "Riunione BUDGET" contain the word when case is ignored, and the
    // earlier entry in the list wins.
    EXPECT_EQ(CommandLineModes::findMeeting(meetings, u"budget"_qs, false)->id, u"2026-03-03_10-00-00"_qs);
    EXPECT_EQ(CommandLineModes::findMeeting(meetings, u"riunione b"_qs, false)->id, u"2026-03-01_09-00-00"_qs);
    // Part of an id: the dossier dump finds it, the title-only dumps do not.
    EXPECT_EQ(CommandLineModes::findMeeting(meetings, u"03-01"_qs, true)->id, u"2026-03-01_09-00-00"_qs);
    EXPECT_FALSE(CommandLineModes::findMeeting(meetings, u"03-01"_qs, false).has_value());
    // An empty text is contained in every title, so without a special rule it would match the
    // first meeting. Null and empty strings must both find nothing.
    EXPECT_FALSE(CommandLineModes::findMeeting(meetings, QString(), true).has_value());
    EXPECT_FALSE(CommandLineModes::findMeeting(meetings, u""_qs, false).has_value());
}

TEST_F(DiagnosticModesTest, NoteDumpSendsTheStandardRequestAndPrintsTheReply)
{
    meeting(u"2026-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Piano trimestrale","folder":"Acme"})"},
            {u"transcript.txt"_qs, "Decidiamo il budget"},
            {u"mynotes.md"_qs, "\n  ricordare Anna\n\n"}});
    useOpenAI();
    // The "length" finish reason is what puts the TRONCATA mark on the heading expected below.
    m_server.enqueue(answer(u"# Piano\n- punto"_qs, "length"));

    const auto [lines, status] = run([](CommandLineModes &m) { return m.dumpNote(u"piano"_qs); });
    EXPECT_EQ(status, 0);
    // "Decidiamo il budget" has 19 characters, which is the transcript count. The context material
    // stays at 0 although mynotes.md has text, so personal notes are not part of that figure.
    EXPECT_EQ(lines,
        (QStringList{u"════════ NOTA — Piano trimestrale ════════"_qs,
            u"trascrizione: 19 caratteri · materiale di contesto: 0"_qs,
            u"momenti evidenziati: 0"_qs,
            u"──────── la nota ──────── ⚠️ TRONCATA"_qs,
            u"# Piano"_qs,
            u"- punto"_qs}));
    const auto [system, user] = sent(0);
    EXPECT_TRUE(system.startsWith(NoteTemplate::generale().systemPrompt() + u"\n\nLIVELLO DI DETTAGLIO: standard."_qs));
    // The meeting has no highlighted moments, so the directive about them must not be sent.
    EXPECT_FALSE(system.contains(AIService::highlightsDirective()));
    // Personal notes with text go as read, blank lines included.
    EXPECT_EQ(user,
        u"Ecco la trascrizione di Piano trimestrale da trasformare in note:\n\nDecidiamo il budget"
        "\n\n---\nNote personali dell'utente (importanti, integrale):\n\n  ricordare Anna\n\n"_qs);
}

TEST_F(DiagnosticModesTest, NoteAndBriefDumpFailuresEndWithStatusOne)
{
    meeting(u"2026-03-03_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Piano"})"}});
    // The cases share one AI manager, so their order matters. The provider error comes last
    // because its setup saves a key, which would defeat a later case that needs none. An empty
    // last text means that only the error mark at the start of the line is checked, not the
    // wording after it.
    const struct {
        const char *name;
        std::function<QCoro::Task<>(CommandLineModes &)> start;
        std::function<void()> setup;
        QString last;
    } cases[] = {
        {"no meeting",
            [](CommandLineModes &m) { return m.dumpNote(u"nessuna"_qs); },
            [] {},
            u"Nessuna nota per «nessuna»."_qs},
        {"no key",
            [](CommandLineModes &m) { return m.dumpNote(u"Piano"_qs); },
            [this] { m_ai->setProvider(AIProvider::openai); },
            u"AI non configurata."_qs},
        {"brief without key",
            [](CommandLineModes &m) { return m.dumpBrief(u"Piano"_qs); },
            [this] { m_ai->setProvider(AIProvider::anthropic); },
            u"AI non configurata."_qs},
        {"provider error",
            [](CommandLineModes &m) { return m.dumpBrief(u"Piano"_qs); },
            [this] {
                useOpenAI();
                m_server.enqueue(HttpTestServer::Reply::json(R"({"error":{"message":"quota"}})", 429));
            },
            {}},
    };
    for (const auto &c : cases) {
        c.setup();
        const auto [lines, status] = run(c.start);
        EXPECT_EQ(status, 1) << c.name;
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        if (c.last.isEmpty())
            EXPECT_TRUE(lines.last().startsWith(u"❌ "_qs)) << c.name << " " << lines.last().toStdString();
        else
            EXPECT_EQ(lines.last(), c.last) << c.name;
    }
}

TEST_F(DiagnosticModesTest, BriefDumpPutsTheIntentFirst)
{
    meeting(u"2026-03-03_10-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Piano"})"}, {u"notes.md"_qs, "# Piano\nTesto"}});
    useOpenAI();
    m_server.enqueue(answer(u"Il brief"_qs));
    // The intent is not an argument of dumpBrief(): it reaches the mode through the launch
    // options, as on a real command line.
    const auto [lines, status]
        = run([](CommandLineModes &m) { return m.dumpBrief(u"Piano"_qs); }, {u"-intent"_qs, u"il budget"_qs});
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.at(0), u"════════ BRIEF — Piano ════════"_qs);
    EXPECT_EQ(lines.at(1), u"intenzione: il budget"_qs);
    EXPECT_TRUE(lines.at(2).startsWith(u"dossier: "_qs));
    // The number of lines the dossier prints in between is left open, so the end of the report is
    // addressed from the back.
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{u"──────── il brief ────────"_qs, u"Il brief"_qs}));
    const auto [system, user] = sent(0);
    // The intent directive must follow the system prompt directly, with nothing between the two.
    EXPECT_TRUE(system.startsWith(AIService::briefSystemPrompt() + AIService::briefIntentDirective(u"il budget"_qs)));
    EXPECT_TRUE(user.startsWith(u"Dossier della riunione da preparare:\n\n"_qs));
    EXPECT_LT(user.indexOf(u"Di cosa l'utente vuole parlare"_qs), user.indexOf(u"Testo"_qs));
}

TEST_F(DiagnosticModesTest, DossierDumpListsAndMeasuresAgainstItsCeiling)
{
    meeting(u"2026-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Budget"})"}, {u"attachments/offerta.txt"_qs, "offerta"}});
    meeting(u"2026-03-01_09-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Lungo"})"}, {u"transcript.txt"_qs, QByteArray(60000, 'a')}});
    // The word for the listing is accepted in Italian or English and in any of these letter cases.
    for (const QString &value : {u"elenco"_qs, u"LIST"_qs, u"Elenco"_qs}) {
        const auto [lines, status] = run([value](CommandLineModes &m) { return m.dumpDossier(value); });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(lines,
            (QStringList{u"Note (2):"_qs,
                u"  2026-03-03_10-00-00  Budget  [1 allegati]"_qs,
                u"  2026-03-01_09-00-00  Lungo"_qs}))
            << value.toStdString();
    }
    // "03-01" appears only in the id of the second meeting, not in its title "Lungo", so this also
    // covers the lookup by a piece of the id.
    const auto [lines, status] = run([](CommandLineModes &m) { return m.dumpDossier(u"03-01"_qs); });
    EXPECT_EQ(status, 0);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0), u"════════ DOSSIER — Lungo ════════"_qs);
    EXPECT_EQ(lines.at(1), u"progetto: —"_qs);
    // indexOf() gives -1 when no line equals the warning, and that is the result wanted here.
    const qsizetype size = lines.indexOf(u"⚠️ oltre il tetto: la trascrizione da sola supera il budget"_qs);
    // The builder keeps its own budgets: a 60,000-character transcript is cut below the ceiling.
    EXPECT_EQ(size, -1);
    EXPECT_TRUE(lines.contains(u"──────── quello che l'AI riceve ────────"_qs));

    const auto [missing, code] = run([](CommandLineModes &m) { return m.dumpDossier(u"zzz"_qs); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(missing, QStringList{u"Nessuna nota trovata per «zzz». Prova: -dossierDump elenco"_qs});
}

TEST_F(DiagnosticModesTest, MomentsProbeWithoutMemoryLine)
{
    const auto [lines, status] = run([](CommandLineModes &m) { return m.momentsProbe(u"memoria"_qs); });
    EXPECT_EQ(status, 0);
    // The archive path is expected with the home folder shortened to "~", and the empty QString
    // stands for the blank line before the section heading.
    EXPECT_EQ(lines,
        (QStringList{u"════════ SONDA MOMENTI ════════"_qs,
            u"archivio: "_qs + QString(m_root).replace(QDir::homePath(), u"~"_qs),
            u"note in archivio: 0"_qs,
            QString(),
            u"── la riga in Home ──"_qs,
            u"(nessuna memoria: comparirebbe la frase del giorno)"_qs}));
}

TEST_F(DiagnosticModesTest, RoundTripProbeReportsTheLinesItWouldChange)
{
    meeting(u"2026-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Budget"})"},
            {u"notes.md"_qs, "# Budget\n- [ ] Chiamare Anna\n- [X] Fatto\n  - [ ] Rientrato\n"},
            {u"mynotes.md"_qs, "- [ ] ⏳ Chiamare"}});
    const auto [lines, status] = run([](CommandLineModes &m) { return m.momentsProbe(u"roundtrip"_qs); });
    EXPECT_EQ(status, 1);
    // Skips the heading and the one line under it, so that the comparison starts at the blank line
    // where the round trip's own report begins.
    const QStringList tail = lines.mid(lines.indexOf(u"── la riga in Home ──"_qs) + 2);
    // The four lines checked are three from notes.md and one from mynotes.md; the heading "#
    // Budget" does not count. Two of them change, the capital X and the leading hourglass, and any
    // change makes the status 1. The indented line survives because its indentation is kept.
    EXPECT_EQ(tail,
        (QStringList{QString(),
            u"❌ LA RIGA CAMBIA — Budget · notes.md"_qs,
            u"   prima: - [X] Fatto"_qs,
            u"   dopo:  - [x] Fatto"_qs,
            QString(),
            u"❌ LA RIGA CAMBIA — Budget · mynotes.md"_qs,
            u"   prima: - [ ] ⏳ Chiamare"_qs,
            u"   dopo:  - [ ] Chiamare ⏳"_qs,
            QString(),
            u"4 righe-azione controllate · 2 rovinate dal giro"_qs}));
}

TEST_F(DiagnosticModesTest, WritingProbesWorkOnACopyAndLeaveTheLiveArchiveAsItWas)
{
    meeting(u"2026-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Budget"})"},
            {u"notes.md"_qs, "# Budget\n- [ ] Chiamare Anna\n"},
            {u"audio.m4a"_qs, "not copied"}});
    // This path and m_root are fixed before the first probe. The snapshots below therefore look at
    // the live folders even if a probe has pointed the process somewhere else.
    const QString history = Storage::appSupportDirectory() + u"/History"_qs;
    m_store->reload(); // the library's own files, as any launch writes them
    const QMap<QString, QByteArray> before = snapshot(m_root);
    const QMap<QString, QByteArray> historyBefore = snapshot(history);
    // Kept as raw bytes so that the exact value can be put back after each case.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");

    // "Memoria" with a capital is not the "memoria" probe: its report ends with the focus line of
    // the panel probe, which is false in this process. The history case has no fixed last line,
    // because the order of the reasons it lists can vary, and is checked by prefix further down.
    const struct {
        const char *value;
        int status;
        QString last;
    } cases[] = {
        {"history", 0, {}},
        {"owner", 0, u"TOLTO:  - [ ] Chiamare Anna"_qs},
        {"Memoria", 0, u"first responder è il campo: false"_qs},
    };
    for (const auto &c : cases) {
        const auto [lines, status]
            = run([&c](CommandLineModes &m) { return m.momentsProbe(QString::fromUtf8(c.value)); });
        EXPECT_EQ(status, c.status) << c.value;
        ASSERT_FALSE(lines.isEmpty()) << c.value;
        if (!c.last.isEmpty()) {
            EXPECT_EQ(lines.last(), c.last) << c.value << ": " << lines.join(u'\n').toStdString();
        }
        // The probe gives the to-do an owner, reads it back as Giulia and takes it away again. Its
        // last line shows the text returned to exactly what the note held at the start.
        if (QByteArray(c.value) == "owner") {
            EXPECT_TRUE(lines.contains(u"  responsabile riletto: Giulia"_qs)) << lines.join(u'\n').toStdString();
        }
        if (QByteArray(c.value) == "history") {
            EXPECT_TRUE(lines.contains(u"✅ la nota ORIGINALE è recuperabile: true"_qs));
            EXPECT_TRUE(lines.contains(u"✅ la versione PRIMA della rigenerazione AI è recuperabile: true"_qs));
            // Two versions written within one second have no order of their own.
            EXPECT_TRUE(lines.last().startsWith(u"   versioni totali: 2 · motivi: "_qs)) << lines.last().toStdString();
        }
        // The process would end here; the next case starts from the live archive again.
        qputenv("XDG_DATA_HOME", dataHome);
        Defaults::shared().setArgument(u"recordingsFolder"_qs, m_root);
        // The shared index is reopened after the folders are restored, so that the next case does
        // not read an index tied to the previous one.
        MeetingIndex::reopenShared();
        EXPECT_EQ(snapshot(m_root), before) << c.value;
        EXPECT_EQ(snapshot(history), historyBefore) << c.value;
    }
}

TEST_F(DiagnosticModesTest, DumpsTellTheAIWhoTheUserIs)
{
    // As the application hands it over: the profile read from the defaults at each request.
    class ProfileFromDefaults final : public ProfileContext
    {
    public:
        QString aiContext(bool addressByName) const override { return UserProfile::aiContext(addressByName); }
    };
    const ProfileFromDefaults profile;
    meeting(u"2026-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Piano"})"},
            {u"notes.md"_qs, "# Piano\nTesto"},
            {u"transcript.txt"_qs, "Decidiamo"}});
    useOpenAI();
    // The stored name has a space on both sides while this text has none, so the profile must trim
    // it.
    const QString who = u"\n\nL'utente si chiama Marta Bianchi. Ruolo: CFO presso Acme."_qs;
    const QString byName = u" Quando ti rivolgi all'utente, chiamalo per nome."_qs;
    // A note only states who the user is, while a brief addresses the user and so adds the request
    // to use the name.
    const struct {
        const char *name;
        std::function<QCoro::Task<>(CommandLineModes &)> start;
        bool withProfile;
        QString expected; // follows the language directive; empty: nothing about the user
    } cases[] = {
        {"note", [](CommandLineModes &m) { return m.dumpNote(u"Piano"_qs); }, true, who},
        {"brief", [](CommandLineModes &m) { return m.dumpBrief(u"Piano"_qs); }, true, who + byName},
        {"note, empty profile", [](CommandLineModes &m) { return m.dumpNote(u"Piano"_qs); }, false, {}},
    };
    for (const auto &c : cases) {
        if (c.withProfile) {
            Defaults::shared().set(UserProfile::nameKey, u" Marta Bianchi "_qs);
            Defaults::shared().set(UserProfile::roleKey, u"CFO"_qs);
            Defaults::shared().set(UserProfile::companyKey, u"Acme"_qs);
        } else {
            // The earlier cases left these values in the shared defaults. Without removing them
            // the empty profile case would still send a name.
            for (const QString &key : {UserProfile::nameKey, UserProfile::roleKey, UserProfile::companyKey})
                Defaults::shared().remove(key);
        }
        // The server keeps the requests of the earlier cases, so the count before this run is the
        // index of the request it is about to make: 0 for the first case.
        const qsizetype request = m_server.requests().size();
        m_server.enqueue(answer(u"Risposta"_qs));
        m_profile = &profile;
        const auto [lines, status] = run(c.start);
        // Cleared as soon as the run is over, so the fixture does not keep a pointer to this
        // test's local object.
        m_profile = nullptr;
        EXPECT_EQ(status, 0) << c.name << ": " << lines.join(u'\n').toStdString();
        const QString system = sent(static_cast<int>(request)).first;
        const QString language = AIService::aiLanguageDirective();
        ASSERT_TRUE(system.contains(language)) << c.name;
        // Cuts the prompt right after the language directive. Testing the start of the rest proves
        // the position of the user's details and not merely their presence.
        const QString after = system.mid(system.indexOf(language) + language.size());
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(system.contains(u"L'utente si chiama"_qs)) << c.name;
        } else {
            EXPECT_TRUE(after.startsWith(c.expected)) << c.name << ": " << after.left(200).toStdString();
        }
        if (!c.expected.contains(byName)) {
            EXPECT_FALSE(system.contains(byName)) << c.name;
        }
    }
}

TEST_F(DiagnosticModesTest, NotesFolderMigrationReportsItsPhasesAndTheFolderInUse)
{
    // The notes lie in a folder the sync service keeps; the migration copies them home.
    const QString cloud = home() + u"/Dropbox/Norvane"_qs;
    makeMeetingFolder(cloud,
        u"2026-03-03_10-00-00"_qs,
        {{u"meta.json"_qs, R"({"title":"Budget"})"}, {u"notes.md"_qs, "# Budget\n- [ ] Chiamare Anna\n"}});
    makeMeetingFolder(cloud, u"2026-03-01_09-00-00"_qs, {{u"meta.json"_qs, R"({"title":"Debrief"})"}});
    const QMap<QString, QByteArray> notes = snapshot(cloud);
    const QString local = m_root;
    auto migration = [](CommandLineModes &m) { return m.migrateFromCommandLine(); };
    const QString prefix = u"[migrazione] "_qs;
    // The position in this list serves as the rank of a phase in the checks below. The total of 2
    // is the number of meetings in the cloud folder.
    const QStringList phases = {u"idle"_qs,
        u"copying(done: 0, total: 2)"_qs,
        u"copying(done: 1, total: 2)"_qs,
        u"copying(done: 2, total: 2)"_qs,
        u"verifying"_qs};

    {
        // "NO" reads as false: nothing starts.
        CommandLineModes modes({}, LaunchOptions(QStringList{u"norvane"_qs, u"-migrateNotes"_qs, u"NO"_qs}));
        EXPECT_FALSE(modes.startRequested());
    }
    {
        const auto [lines, status] = run(migration);
        EXPECT_EQ(status, -1); // the application carries on
        EXPECT_EQ(lines,
            (QStringList{prefix + u"niente da fare: le note non sono dentro un servizio di sincronizzazione."_qs,
                prefix + u"cartella attuale: "_qs + local}));
    }

    ASSERT_TRUE(Defaults::shared().set(u"recordingsFolder"_qs, cloud));
    {
        const auto [lines, status] = run(migration);
        EXPECT_EQ(status, -1);
        ASSERT_GE(lines.size(), 6) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.at(0), prefix + u"da:   "_qs + cloud + u"  (Dropbox)"_qs);
        EXPECT_EQ(lines.at(1), prefix + u"a:    "_qs + local);
        EXPECT_TRUE(lines.at(2).startsWith(prefix + u"cosa: 2 registrazioni · "_qs)) << lines.at(2).toStdString();
        // Each phase seen by the polling once, in the order of the run. The first poll comes as
        // the copy starts on its own thread: it finds the run not begun or just begun.
        const QStringList polled = lines.mid(3, lines.size() - 5);
        ASSERT_FALSE(polled.isEmpty());
        EXPECT_LE(phases.indexOf(polled.first().mid(prefix.size())), 1) << polled.first().toStdString();
        qsizetype previous = -1;
        for (const QString &polledLine : polled) {
            const qsizetype at = phases.indexOf(polledLine.mid(prefix.size()));
            // Polling may miss a phase but must not repeat one or go back: ranks 0, 2, 4 pass,
            // while 2, 2 fails. An unknown text has rank -1, which is not greater than the
            // starting value either, so it fails as well.
            EXPECT_GT(at, previous) << polledLine.toStdString();
            previous = at;
        }
        EXPECT_EQ(lines.mid(lines.size() - 2),
            (QStringList{prefix + u"esito: done(notes: 2)"_qs, prefix + u"l'app ora legge da: "_qs + local}));
        // The migration has also changed the setting, which pointed at the cloud folder before the
        // run.
        EXPECT_EQ(Storage::recordingsDirectory(), local);
        // The notes arrived whole, and the chosen folder is left as it was.
        for (auto it = notes.cbegin(); it != notes.cend(); ++it)
            EXPECT_EQ(readFile(local + it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(snapshot(cloud), notes);
    }

    // Pointed at the cloud folder again, with the local folder now full: nothing is mixed.
    ASSERT_TRUE(Defaults::shared().set(u"recordingsFolder"_qs, cloud));
    {
        // Taken after the first migration, when the local folder already holds both meetings and
        // is no longer a valid empty target.
        const QMap<QString, QByteArray> localBefore = snapshot(local);
        const auto [lines, status] = run(migration);
        EXPECT_EQ(status, -1);
        const QString failed = u"failed(\"La cartella locale contiene già 2 registrazioni. Norvane non mescola due "
                               "archivi da solo: non è stato cambiato niente.\")"_qs;
        // The refusal comes at once, so a single phase line stands between the three opening lines
        // and the two closing ones. The same text appears as the phase and as the outcome, and the
        // application keeps reading from the cloud folder.
        ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.mid(3),
            (QStringList{prefix + failed,
                prefix + u"esito: "_qs + failed,
                prefix + u"l'app ora legge da: "_qs + cloud}));
        EXPECT_EQ(snapshot(local), localBefore);
    }
}
