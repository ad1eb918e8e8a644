#include "ui/projects/FolderSummaryViewModel.h"

#include "Core/ai/ProfileContext.h"
#include "Core/base/TextKit.h"
#include "Core/files/MarkdownText.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ProjectFiles.h"
#include "tests/ai/LoopbackAI.h"
#include "tests/support/ManualTimers.h"
#include "tests/ui/ModelMirror.h"
#include "ui/theme/FolderColor.h"
#include "ui/theme/ThemeManager.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

using namespace std::chrono_literals;

namespace {

class NoProfile final : public ProfileContext
{
public:
    QString aiContext(bool) const override { return {}; }
};

QByteArray metaOf(const QString &title, const QString &project)
{
    QJsonObject meta{{QStringLiteral("title"), title}};
    if (!project.isEmpty())
        meta.insert(QStringLiteral("folder"), project);
    return QJsonDocument(meta).toJson(QJsonDocument::Compact);
}

// The project page's model over a store of the test's own and the AI providers on loopback.
class FolderSummaryTest : public LoopbackAITest
{
protected:
    void SetUp() override
    {
        LoopbackAITest::SetUp();
        m_server.setHandler([this](const HttpTestServer::Request &) {
            HttpTestServer::Reply reply
                = failing ? HttpTestServer::Reply::json(R"({"ok":false,"errore":"giù"})", 500) : norvane(answer);
            reply.delay = delay;
            return reply;
        });
    }
    void TearDown() override
    {
        page.reset();
        store.reset();
        LoopbackAITest::TearDown();
    }

    QString add(const QString &id,
        const QString &title,
        const QString &project,
        const QByteArray &notes,
        const QByteArray &transcript = {})
    {
        QMap<QString, QByteArray> files{{QStringLiteral("meta.json"), metaOf(title, project)},
            {QStringLiteral("notes.md"), notes}};
        if (!transcript.isEmpty())
            files.insert(QStringLiteral("transcript.txt"), transcript);
        return meeting(id, files);
    }
    // Three meetings of "Acme" (one with blank notes and a transcript) and one of another project.
    void acme()
    {
        add(QStringLiteral("2026-03-01_09-00-00"),
            QStringLiteral("Kickoff"),
            QStringLiteral("Acme"),
            "# Kickoff\n\n## Decisioni\n- Primo\n- Secondo\n- Terzo\n\n## Azioni\n- [ ] Offerta 📅 2026-03-03\n"
            "- [ ] Senza data\n- [x] Fatta\n");
        add(QStringLiteral("2026-03-02_09-00-00"),
            QStringLiteral("Vuota"),
            QStringLiteral("Acme"),
            "\n \n\n",
            "Anna: la trascrizione.\n");
        add(QStringLiteral("2026-03-03_09-00-00"),
            QStringLiteral("Revisione"),
            QStringLiteral("Acme"),
            "# Revisione\n\n## Decisioni\n- Quarto\n- Quinto\n- Sesto\n\n## Azioni\n- [ ] Contratto 📅 2026-03-01\n");
        add(QStringLiteral("2026-03-04_09-00-00"),
            QStringLiteral("Altro"),
            QStringLiteral("Beta"),
            "# Altro\n\n## Decisioni\n- Estranea\n\n## Azioni\n- [ ] Non nostra\n");
        // The projects may already be listed from the meetings' folders.
        (void)store->createFolder(QStringLiteral("Acme"));
        (void)store->createFolder(QStringLiteral("Beta"));
    }
    FolderSummaryViewModel &open(const QString &folder)
    {
        store->reload();
        page = std::make_unique<FolderSummaryViewModel>(FolderSummaryViewModel::Services{.store = store.get(),
            .ai = m_manager.get(),
            .profile = &profile,
            .timers = &timers,
            .aiOptions = shortTimeouts()});
        page->setFolder(folder);
        page->appear();
        // What the page asks for after its first frame.
        page->reloadNotes();
        return *page;
    }
    // The rows by their definition, from the store's lists alone: the project's meetings in the
    // store's order, its open actions by due date (ties in the store's order), one card of
    // decisions a meeting.
    QList<ProjectPageRow> definedRows() const
    {
        QHash<QString, const Meeting *> project;
        QList<ProjectPageRow> meetings;
        for (const Meeting &meeting : store->meetings()) {
            if (meeting.folderName != QStringLiteral("Acme"))
                continue;
            project.insert(meeting.id, &meeting);
            meetings.append({ProjectPageRow::Kind::meeting, ProjectPageRow::Section::meetings, meeting.id});
        }
        std::vector<qint32> open;
        for (qint32 i = 0; i < store->actions().size(); ++i)
            if (!store->actions().at(i).done && project.contains(store->actions().at(i).meetingID))
                open.push_back(i);
        std::ranges::stable_sort(open, {}, [&](qint32 i) { return store->actions().at(i).sortKeys().dueMSecs; });
        QList<ProjectPageRow> actions;
        for (const qint32 i : open)
            actions.append(
                {ProjectPageRow::Kind::action, ProjectPageRow::Section::actions, store->actions().at(i).id(), i});
        QList<ProjectPageRow> decisions;
        for (const DecisionItem &decision : store->decisions()) {
            const Meeting *meeting = project.value(decision.meetingID);
            if (!meeting)
                continue;
            const auto card = std::ranges::find(decisions, meeting->id, &ProjectPageRow::key);
            if (card != decisions.end()) {
                card->group.texts.append(decision.text);
                continue;
            }
            decisions.append({ProjectPageRow::Kind::decisions,
                ProjectPageRow::Section::decisions,
                meeting->id,
                -1,
                {meeting->id, meeting->title, meeting->date, {decision.text}}});
        }
        QList<ProjectPageRow> rows;
        for (auto [section, list] : {std::pair{ProjectPageRow::Section::meetings, &meetings},
                 {ProjectPageRow::Section::actions, &actions},
                 {ProjectPageRow::Section::decisions, &decisions}})
            rows.append(list->isEmpty() ? QList<ProjectPageRow>{ProjectPageRows::emptyRow(section)} : *list);
        return rows;
    }
    Meeting find(const QString &id) const
    {
        for (const Meeting &meeting : store->meetings())
            if (meeting.id == id)
                return meeting;
        return Meeting();
    }
    ActionItem openAction(const QString &text) const
    {
        for (const ActionItem &item : store->actions())
            if (item.text == text)
                return item;
        return ActionItem();
    }
    // Every kind of change the page follows, in turn.
    std::vector<std::pair<const char *, std::function<void()>>> everyKindOfChange()
    {
        const QString kickoff = QStringLiteral("2026-03-01_09-00-00");
        const QString revisione = QStringLiteral("2026-03-03_09-00-00");
        const QString altro = QStringLiteral("2026-03-04_09-00-00");
        return {
            {"tick", [=, this] { ASSERT_TRUE(store->toggleAction(openAction(QStringLiteral("Offerta")))); }},
            {"untick", [=, this] { ASSERT_TRUE(store->toggleAction(openAction(QStringLiteral("Offerta")))); }},
            {"tick elsewhere",
                [=, this] { ASSERT_TRUE(store->toggleAction(openAction(QStringLiteral("Non nostra")))); }},
            {"due date",
                [=, this] {
                    ASSERT_TRUE(store->setDueDate(openAction(QStringLiteral("Senza data")),
                        QDateTime(QDate(2026, 3, 2), QTime(0, 0)),
                        false));
                }},
            {"edit",
                [=, this] {
                    writeFile(find(revisione).folder + QStringLiteral("/notes.md"),
                        "# Revisione\n\n## Decisioni\n- Quarto\n\n## Azioni\n- [ ] Contratto 📅 2026-03-01\n"
                        "- [ ] Nuova 📅 2026-02-01\n");
                    store->reload();
                }},
            {"reload", [=, this] { store->reload(); }},
            {"rename", [=, this] { ASSERT_TRUE(store->rename(find(kickoff), QStringLiteral("Avvio"))); }},
            {"move in", [=, this] { ASSERT_TRUE(store->assign(find(altro), QStringLiteral("Acme"))); }},
            {"move out", [=, this] { ASSERT_TRUE(store->assign(find(altro), QStringLiteral("Beta"))); }},
            {"trash", [=, this] { ASSERT_TRUE(store->trash(find(revisione))); }},
            {"restore",
                [=, this] {
                    const QList<Meeting> trashed = store->trashedMeetings();
                    ASSERT_EQ(trashed.size(), 1);
                    ASSERT_TRUE(store->restore(trashed.first()));
                }},
        };
    }

    // Every project goes to the worker until the guard goes.
    static auto forcedOntoTheWorker()
    {
        return qScopeGuard([was = FolderSummaryViewModel::setOffThreadFromForTests(1)] {
            FolderSummaryViewModel::setOffThreadFromForTests(was);
        });
    }
    // The page's rows are those a page made at once shows and those of the definition; what its
    // signals told a view is what it holds; its counts are those of its rows.
    void matchesAFreshPage(FolderSummaryViewModel &model, const std::vector<const ModelMirror *> &mirrors)
    {
        const qsizetype worker = FolderSummaryViewModel::setOffThreadFromForTests(1 << 30);
        FolderSummaryViewModel other({.store = store.get(), .ai = m_manager.get(), .profile = &profile});
        other.setFolder(QStringLiteral("Acme"));
        FolderSummaryViewModel::setOffThreadFromForTests(worker);
        EXPECT_FALSE(other.busy());
        const QList<ProjectPageRow> rows = model.rows()->rows();
        EXPECT_EQ(rows, other.rows()->rows());
        EXPECT_EQ(rows, definedRows());
        for (const ModelMirror *mirror : mirrors)
            EXPECT_EQ(mirror->rows(), mirror->actual());
        EXPECT_EQ(model.openCount(),
            int(std::ranges::count(rows, ProjectPageRow::Kind::action, &ProjectPageRow::kind)));
        int decisions = 0;
        for (const ProjectPageRow &row : rows)
            decisions += int(row.group.texts.size());
        EXPECT_EQ(model.decisionCount(), decisions);
    }

    static bool settled(FolderSummaryViewModel &model)
    {
        return waitUntil([&] { return !model.generating() && !model.changesLoading(); });
    }

    std::unique_ptr<MeetingStore> store = std::make_unique<MeetingStore>();
    std::unique_ptr<FolderSummaryViewModel> page;
    NoProfile profile;
    ManualClock clock;
    ManualTimers timers{clock};
    QString answer = QStringLiteral("Sintesi");
    bool failing = false;
    std::chrono::milliseconds delay{0};
};

QStringList texts(const QList<ActionItem> &actions)
{
    QStringList out;
    for (const ActionItem &action : actions)
        out.append(action.text);
    return out;
}

} // namespace

TEST_F(FolderSummaryTest, DerivedListsOrdersGroupsAndCounts)
{
    acme();
    ASSERT_TRUE(store->setFolderColor(QStringLiteral("Acme"), QStringLiteral("turchese")));
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    EXPECT_EQ(model.meetingIDs(),
        (QStringList{QStringLiteral("2026-03-03_09-00-00"),
            QStringLiteral("2026-03-02_09-00-00"),
            QStringLiteral("2026-03-01_09-00-00")}));
    // Due 1 March, due 3 March, then the undated one; done and other projects' never.
    EXPECT_EQ(texts(model.openActions()),
        (QStringList{QStringLiteral("Contratto"), QStringLiteral("Offerta"), QStringLiteral("Senza data")}));
    EXPECT_EQ(model.openCount(), 3);
    EXPECT_EQ(model.meetingCount(), 3);
    EXPECT_EQ(model.decisionCount(), 6); // decisions, not groups
    ASSERT_EQ(model.groups().size(), 2);
    EXPECT_EQ(model.groups()[0].id, QStringLiteral("2026-03-03_09-00-00"));
    EXPECT_EQ(model.groups()[0].texts,
        (QStringList{QStringLiteral("Quarto"), QStringLiteral("Quinto"), QStringLiteral("Sesto")}));
    EXPECT_EQ(model.groups()[1].texts.size(), 3);
    EXPECT_EQ(model.tint(), ThemeManager::shared().accent()); // not one of the eight colours
    EXPECT_EQ(model.latestTitle(), QStringLiteral("Revisione"));
    EXPECT_EQ(model.previousTitle(), QStringLiteral("Vuota"));

    ASSERT_TRUE(store->setFolderColor(QStringLiteral("Acme"), rawValue(FolderColor::Viola)));
    EXPECT_EQ(model.tint(), color(FolderColor::Viola));

    // Ticking an action done in the notes takes it off the list once the store publishes.
    writeFile(folder(QStringLiteral("2026-03-03_09-00-00")) + QStringLiteral("/notes.md"),
        "# Revisione\n\n## Decisioni\n- Quarto\n- Quinto\n- Sesto\n\n## Azioni\n- [x] Contratto 📅 2026-03-01\n");
    store->reloadActions();
    EXPECT_EQ(model.openCount(), 2);
}

TEST_F(FolderSummaryTest, AProjectWithoutMeetings)
{
    acme();
    FolderSummaryViewModel &model = open(QStringLiteral("Vuoto"));
    EXPECT_EQ(model.meetingCount(), 0);
    EXPECT_EQ(model.openCount(), 0);
    EXPECT_EQ(model.decisionCount(), 0);
    EXPECT_TRUE(model.groups().isEmpty());
    EXPECT_FALSE(model.hasSynthesis());
    model.runChanges(); // fewer than two meetings: no section, nothing sent
    EXPECT_EQ(m_server.requestCount(), 0);

    MeetingStore::saveProjectSynthesis(QStringLiteral("Vuoto"), QStringLiteral("Vecchia"), QStringLiteral("x"));
    model.loadSynthesis();
    EXPECT_EQ(model.synthesisText(), QStringLiteral("Vecchia")); // the card shows a stored one
}

TEST_F(FolderSummaryTest, SynthesisStatesAndGeneration)
{
    acme();
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    const QString sig = store->projectDigest(QStringLiteral("Acme")).sig;
    MeetingStore::saveProjectSynthesis(QStringLiteral("Acme"), QStringLiteral("Testo"), sig);
    // The stored text shows at once; whether it is stale once the project's digest is made.
    model.loadSynthesis();
    EXPECT_EQ(model.synthesisText(), QStringLiteral("Testo"));
    ASSERT_TRUE(waitUntil([&] { return !model.checkingSynthesis(); }));
    EXPECT_FALSE(model.synthesisStale());
    MeetingStore::saveProjectSynthesis(QStringLiteral("Acme"), QStringLiteral("Testo"), QStringLiteral("altra"));
    model.loadSynthesis();
    ASSERT_TRUE(waitUntil([&] { return !model.checkingSynthesis(); }));
    EXPECT_TRUE(model.synthesisStale());

    // Two quick clicks, one request; the reply stored trimmed with the signature taken before.
    answer = QStringLiteral("\n\n  Dove siamo:\n\nbene.  \n\n");
    delay = 100ms;
    model.generateSynthesis();
    model.generateSynthesis();
    EXPECT_TRUE(model.generating());
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(sentUser(0), QStringLiteral("PROGETTO: Acme\n\n") + store->projectDigest(QStringLiteral("Acme")).context);
    EXPECT_TRUE(sentSystem(0).startsWith(AIService::projectSynthesisPrompt() + AIService::aiLanguageDirective()));
    EXPECT_EQ(model.synthesisText(), QStringLiteral("Dove siamo:\n\nbene."));
    EXPECT_FALSE(model.synthesisStale());
    EXPECT_EQ(ProjectFiles::readSyntheses().value(QStringLiteral("Acme")),
        (ProjectFiles::ProjectSynthesis{sig, QStringLiteral("Dove siamo:\n\nbene.")}));

    // A failure keeps the old text, on screen and on disk.
    failing = true;
    model.generateSynthesis();
    ASSERT_TRUE(settled(model));
    EXPECT_FALSE(model.synthError().isEmpty());
    EXPECT_EQ(model.synthesisText(), QStringLiteral("Dove siamo:\n\nbene."));
    EXPECT_EQ(ProjectFiles::readSyntheses().value(QStringLiteral("Acme")).text, QStringLiteral("Dove siamo:\n\nbene."));

    // A damaged file: no synthesis, no error.
    writeFile(ProjectFiles::synthesisPath(), "{non json");
    model.loadSynthesis();
    EXPECT_FALSE(model.hasSynthesis());
}

TEST_F(FolderSummaryTest, AReplyAfterThePageWentIsStillStored)
{
    acme();
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    delay = 150ms;
    answer = QStringLiteral("Arrivata tardi");
    model.generateSynthesis();
    page.reset();
    EXPECT_TRUE(waitUntil([] {
        return ProjectFiles::readSyntheses().value(QStringLiteral("Acme")).text == QStringLiteral("Arrivata tardi");
    }));
}

TEST_F(FolderSummaryTest, ChangesRequestCopyAndItsTimer)
{
    acme();
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    answer = QStringLiteral("## Cambiato\n- **Budget** raddoppiato\n");
    model.runChanges();
    EXPECT_TRUE(model.changesLoading());
    ASSERT_TRUE(settled(model));
    ASSERT_EQ(m_server.requestCount(), 1);
    const QString date2 = FolderSummaryViewModel::dateText(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    const QString date3 = FolderSummaryViewModel::dateText(QDateTime(QDate(2026, 3, 3), QTime(9, 0)));
    EXPECT_EQ(date3, QStringLiteral("3 mar 2026"));
    // A the older (its blank note gives way to the transcript), B the newer.
    EXPECT_EQ(sentUser(0),
        QStringLiteral("RIUNIONE A — Vuota (") + date2 + QStringLiteral("):\n\nAnna: la trascrizione.\n")
            + QStringLiteral("\n\n---\n\nRIUNIONE B — Revisione (") + date3 + QStringLiteral("):\n\n")
            + QStringLiteral("# Revisione\n\n## Decisioni\n- Quarto\n- Quinto\n- Sesto\n\n## Azioni\n- [ ] Contratto "
                             "📅 2026-03-01\n"));
    EXPECT_EQ(sentSystem(0), AIService::comparePrompt() + AIService::aiLanguageDirective());
    EXPECT_EQ(model.changesText(), answer.trimmed());

    // Copies at 0 and at 1 s: the label turns back when the first wait ends, at 1.5 s.
    model.copyChanges();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), MarkdownText::plainText(model.changesText()));
    EXPECT_TRUE(model.changesCopied());
    timers.advance(1000ms);
    model.copyChanges();
    timers.advance(499ms);
    EXPECT_TRUE(model.changesCopied());
    timers.advance(1ms);
    EXPECT_FALSE(model.changesCopied());
    timers.advance(1000ms);
    EXPECT_FALSE(model.changesCopied());

    // A failure keeps the answer and says why.
    failing = true;
    model.runChanges();
    ASSERT_TRUE(settled(model));
    EXPECT_FALSE(model.changesError().isEmpty());
    EXPECT_TRUE(model.hasChanges());
}

TEST_F(FolderSummaryTest, CompareBodyCountsCharactersNotCodeUnits)
{
    QString emoji;
    for (int i = 0; i < 10000; ++i)
        emoji += QStringLiteral("👍🏽");
    const QString dir = add(QStringLiteral("2026-03-01_09-00-00"), QStringLiteral("Emoji"), {}, emoji.toUtf8());
    Meeting meeting;
    meeting.folder = dir;
    const QString body = FolderSummaryViewModel::bodyForCompare(meeting);
    EXPECT_EQ(TextKit::graphemeCount(body), 4000);
    EXPECT_EQ(body, emoji.left(4000 * 4));
    // No notes, no transcript: the empty text.
    meeting.folder = tempPath(QStringLiteral("nowhere"));
    EXPECT_EQ(FolderSummaryViewModel::bodyForCompare(meeting), QString());
}

TEST_F(FolderSummaryTest, Dictionary)
{
    acme();
    // Twenty owners of the project's actions become automatic names.
    QByteArray notes = "# Molti\n\n## Azioni\n";
    for (int i = 0; i < 20; ++i)
        notes += "- [ ] **Persona" + QByteArray::number(i) + "** – compito\n";
    add(QStringLiteral("2026-03-05_09-00-00"), QStringLiteral("Molti"), QStringLiteral("Acme"), notes);
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    const QStringList autoNames = store->autoKnownNames(QStringLiteral("Acme"));
    ASSERT_GE(autoNames.size(), 20);
    // The names are found on a worker.
    EXPECT_TRUE(waitUntil([&] { return model.suggestions() == autoNames.mid(0, 12); }));

    model.setNewTerm(QStringLiteral(" Müller "));
    EXPECT_TRUE(model.canAddTerm());
    model.addTerm();
    EXPECT_EQ(model.terms(), QStringList{QStringLiteral("Müller")});
    EXPECT_TRUE(model.newTerm().isEmpty());
    model.setNewTerm(QStringLiteral("muller"));
    model.addTerm(); // the same name folded: nothing added, the field cleared
    EXPECT_EQ(model.terms(), QStringList{QStringLiteral("Müller")});
    EXPECT_TRUE(model.newTerm().isEmpty());

    model.setNewTerm(QStringLiteral("x"));
    EXPECT_FALSE(model.canAddTerm());
    model.addTerm();
    EXPECT_EQ(model.newTerm(), QStringLiteral("x"));
    // Over 40 characters: refused, the text stays, nothing stored.
    model.setNewTerm(QString(41, u'a'));
    EXPECT_FALSE(model.canAddTerm());
    model.addTerm();
    EXPECT_EQ(model.newTerm(), QString(41, u'a'));
    EXPECT_EQ(model.terms().size(), 1);

    // Taking a suggestion moves the next one up; removing it brings it back.
    const QString first = model.suggestions().first();
    model.takeSuggestion(first);
    EXPECT_EQ(model.terms().last(), first);
    EXPECT_EQ(model.suggestions(), autoNames.mid(1, 12));
    model.removeTerm(first);
    EXPECT_EQ(model.suggestions().first(), first);
    EXPECT_EQ(ProjectFiles::readDictionary().value(QStringLiteral("Acme")), QStringList{QStringLiteral("Müller")});

    // A write the store refused: the chips stay as the file is, and the name goes back.
    writeFile(ProjectFiles::dictionaryPath(), "{rotto");
    model.setNewTerm(QStringLiteral("Bianchi"));
    model.addTerm();
    EXPECT_EQ(model.newTerm(), QStringLiteral("Bianchi"));
    EXPECT_FALSE(model.terms().contains(QStringLiteral("Bianchi")));
}

// The page follows the store's row signals and patches its rows; after each kind of change
// they are the rows a page made afresh would show, and the model's own checks hold throughout.
TEST_F(FolderSummaryTest, PatchedRowsMatchAFreshPageAfterEveryKindOfChange)
{
    acme();
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // What the signals told a view is what the model holds.
    ModelMirror keys(model.rows(), ProjectPageRows::KeyRole);
    ModelMirror actions(model.rows(), ProjectPageRows::ActionRole);
    ModelMirror groups(model.rows(), ProjectPageRows::GroupRole);
    const auto fresh = [&] {
        FolderSummaryViewModel other({.store = store.get(), .ai = m_manager.get(), .profile = &profile});
        other.setFolder(QStringLiteral("Acme"));
        return other.rows()->rows();
    };
    ASSERT_EQ(model.rows()->rows(), fresh());
    ASSERT_EQ(model.rows()->rows(), definedRows());

    for (const auto &[name, change] : everyKindOfChange()) {
        SCOPED_TRACE(name);
        change();
        EXPECT_EQ(model.rows()->rows(), fresh());
        EXPECT_EQ(model.rows()->rows(), definedRows());
        for (const ModelMirror *mirror : {&keys, &actions, &groups})
            EXPECT_EQ(mirror->rows(), mirror->actual());
        EXPECT_EQ(model.openCount(),
            int(std::ranges::count(model.rows()->rows(), ProjectPageRow::Kind::action, &ProjectPageRow::kind)));
    }
}

// The synthesis and "Cosa è cambiato" each say why they failed, with a retry, and a reply that
// never comes ends at "Annulla" with nothing to tell and what was shown kept.
TEST_F(FolderSummaryTest, SynthesisAndChangesTellAFailureAndEndWhenCancelled)
{
    acme();
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    answer = QStringLiteral("Dove siamo.");
    model.generateSynthesis();
    model.runChanges();
    ASSERT_TRUE(settled(model));
    const int sent = m_server.requestCount();

    failing = true;
    model.generateSynthesis();
    model.runChanges();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.synthError(), QStringLiteral("Errore Norvane AI: giù"));
    EXPECT_EQ(model.synthErrorRemedy(), int(AIService::Remedy::retry));
    EXPECT_EQ(model.changesError(), QStringLiteral("Errore Norvane AI: giù"));
    EXPECT_EQ(model.changesErrorRemedy(), int(AIService::Remedy::retry));
    failing = false;

    delay = 600s;
    model.generateSynthesis();
    model.runChanges();
    ASSERT_TRUE(waitUntil([&] { return m_server.requestCount() == sent + 4; }));
    EXPECT_TRUE(model.synthError().isEmpty()) << "a new request clears the last failure";
    EXPECT_TRUE(model.generating());
    EXPECT_TRUE(model.changesLoading());
    EXPECT_TRUE(model.cancelSynthesis());
    EXPECT_TRUE(model.cancelChanges());
    ASSERT_TRUE(waitUntil([&] { return !model.generating() && !model.changesLoading(); }, 5s));
    EXPECT_TRUE(model.synthError().isEmpty());
    EXPECT_EQ(model.synthErrorRemedy(), 0);
    EXPECT_TRUE(model.changesError().isEmpty());
    EXPECT_EQ(model.synthesisText(), QStringLiteral("Dove siamo."));
    EXPECT_EQ(model.changesText(), QStringLiteral("Dove siamo."));
    EXPECT_FALSE(model.cancelSynthesis());
    EXPECT_FALSE(model.cancelChanges());
}

// A big project's open actions and decisions come from a worker, below its meetings shown at
// once. A change made while it works is not lost: once it is done, the rows are those the page
// makes at once, and the view was told of them without a reset.
TEST_F(FolderSummaryTest, AChangeMadeWhileTheWorkerMakesTheSectionsIsNotLost)
{
    acme();
    const auto restore = forcedOntoTheWorker();
    for (const auto &[name, change] : everyKindOfChange()) {
        SCOPED_TRACE(name);
        FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
        QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelMirror keys(model.rows(), ProjectPageRows::KeyRole);
        ModelMirror actions(model.rows(), ProjectPageRows::ActionRole);
        ModelMirror groups(model.rows(), ProjectPageRows::GroupRole);
        ASSERT_TRUE(model.busy());
        // The meetings are there at once, the sections are their empty lines until then.
        EXPECT_EQ(model.meetingIDs().size(), model.rows()->sectionLength(ProjectPageRow::Section::meetings));
        EXPECT_EQ(model.rows()->sectionLength(ProjectPageRow::Section::actions), 1);
        EXPECT_EQ(model.openCount(), 0);
        int resets = 0;
        QObject::connect(model.rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        change();
        ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
        matchesAFreshPage(model, {&keys, &actions, &groups});
        EXPECT_EQ(resets, 0);
    }
}

// On a page whose sections the worker made, every change is patched as on one made at once.
TEST_F(FolderSummaryTest, ThePageTheWorkerMadeFollowsEveryKindOfChange)
{
    acme();
    const auto restore = forcedOntoTheWorker();
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    QAbstractItemModelTester tester(model.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelMirror keys(model.rows(), ProjectPageRows::KeyRole);
    ModelMirror actions(model.rows(), ProjectPageRows::ActionRole);
    ModelMirror groups(model.rows(), ProjectPageRows::GroupRole);
    matchesAFreshPage(model, {&keys, &actions, &groups});
    for (const auto &[name, change] : everyKindOfChange()) {
        SCOPED_TRACE(name);
        change();
        ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
        matchesAFreshPage(model, {&keys, &actions, &groups});
    }
}

// The suggestions follow each edit of an owner; a tick leaves them as they are.
TEST_F(FolderSummaryTest, SuggestionsFollowEveryEditOfAnOwner)
{
    acme();
    FolderSummaryViewModel &model = open(QStringLiteral("Acme"));
    const auto expected = [&] { return store->autoKnownNames(QStringLiteral("Acme")).mid(0, 12); };
    ASSERT_TRUE(waitUntil([&] { return model.suggestions() == expected(); }));
    // The action given an owner is found by its id: its text takes the owner's name.
    const QString undated = openAction(QStringLiteral("Senza data")).id();
    const auto action = [&] {
        for (const ActionItem &item : store->actions())
            if (item.id() == undated)
                return item;
        return ActionItem();
    };
    // Each edit, and the owner it brings among the names.
    const struct {
        const char *name;
        std::function<void()> edit;
        QString owner;
    } edits[] = {
        {"tick", [&] { ASSERT_TRUE(store->toggleAction(openAction(QStringLiteral("Offerta")))); }, {}},
        {"owner given",
            [&] { ASSERT_TRUE(store->setOwner(action(), QStringLiteral("Zoe Nuova"))); },
            QStringLiteral("Zoe Nuova")},
        {"untick", [&] { ASSERT_TRUE(store->toggleAction(openAction(QStringLiteral("Offerta")))); }, {}},
        {"owner changed",
            [&] { ASSERT_TRUE(store->setOwner(action(), QStringLiteral("Ugo Altro"))); },
            QStringLiteral("Ugo Altro")},
        {"owner removed", [&] { ASSERT_TRUE(store->setOwner(action(), std::nullopt)); }, {}},
    };
    for (const auto &[name, edit, owner] : edits) {
        SCOPED_TRACE(name);
        edit();
        EXPECT_TRUE(waitUntil([&] { return model.suggestions() == expected(); }))
            << model.suggestions().join(u',').toStdString();
        if (!owner.isEmpty()) {
            EXPECT_TRUE(model.suggestions().contains(owner));
        }
    }
}
