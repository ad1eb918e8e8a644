/*
 * Checks the window toolbar's model against a content view model, then the flow that opens a
 * call's link with or without a question about recording. The toolbar tests press its actions or
 * change the state behind it, and read the result from its properties, the routing and the sheets.
 * One of them attaches a sync engine and watches the log to see when a pass is asked for. In the
 * joining tests the opener and the callbacks write to one shared log, which shows what ran and in
 * what order.
 */
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/sync/SyncEngine.h"
#include "ui/window/CallJoiner.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/WindowToolbarModel.h"

#include "tests/ui/window/WindowFixture.h"

namespace {

using Sync = WindowToolbarModel::SyncStatus;

// The toolbar is a plain member and outlives the view it points to, so the two are joined once the
// view exists and parted before it goes.
class ToolbarTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        view = std::make_unique<ContentViewModel>(MeetingStore::shared(), model);
        toolbar.setView(view.get());
    }
    void TearDown() override
    {
        // Detached first, so that the toolbar does not keep a pointer to a deleted view. The base
        // fixture comes down last, after the view built on its model is gone.
        toolbar.setView(nullptr);
        view.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<ContentViewModel> view;
    WindowToolbarModel toolbar;
};

TEST_F(ToolbarTest, BackAndHomeAreEnabledByTheHistoryAndTheSelection)
{
    EXPECT_FALSE(toolbar.backEnabled()); // right after launch
    EXPECT_FALSE(toolbar.homeEnabled()); // on the home page
    view->routing()->openSection(Selection::Kind::actions);
    EXPECT_TRUE(toolbar.backEnabled());
    EXPECT_TRUE(toolbar.homeEnabled());
    // Going home adds to the history instead of clearing it. The path is then home, actions, home,
    // so the first back returns to actions and the second to the opening page, where nothing is
    // left to go back to.
    toolbar.home();
    EXPECT_EQ(view->routing()->sel(), Selection());
    toolbar.back();
    EXPECT_EQ(view->routing()->sel(), Selection::section(Selection::Kind::actions));
    toolbar.back();
    EXPECT_EQ(view->routing()->sel(), Selection());
    EXPECT_FALSE(toolbar.backEnabled());
}

TEST_F(ToolbarTest, TheSyncIndicatorAndTheRefreshTipFollowTheSyncStatus)
{
    // An empty symbol goes with a hidden indicator, while the help text is present in all the
    // states.
    struct SyncCase {
        Sync status;
        bool shown;
        QString symbol;
        QString help;
    };
    const QList<SyncCase> cases = {
        {Sync::off, false, {}, QStringLiteral("Aggiorna le note")},
        {Sync::idle, false, {}, QStringLiteral("Aggiorna le note e invia le modifiche")},
        {Sync::syncing,
            true,
            QStringLiteral("arrow.triangle.2.circlepath.icloud"),
            QStringLiteral("Sincronizzazione in corso…")},
        {Sync::failed,
            true,
            QStringLiteral("xmark.icloud"),
            QStringLiteral("Sincronizzazione non riuscita: disco pieno")},
    };
    EXPECT_EQ(toolbar.syncStatus(), Sync::off); // nothing syncs yet
    // Set once and kept through all the cases, though only the failed one shows it, after
    // "Sincronizzazione non riuscita: ".
    toolbar.setSyncMessage(QStringLiteral("disco pieno"));
    for (const SyncCase &test : cases) {
        SCOPED_TRACE(test.help.toStdString());
        toolbar.setSyncStatus(test.status);
        EXPECT_EQ(toolbar.syncIndicatorShown(), test.shown);
        EXPECT_EQ(toolbar.syncSymbol(), test.symbol);
        EXPECT_EQ(toolbar.syncHelp(), test.help);
    }
    toolbar.openSyncSettings();
    EXPECT_EQ(view->sheets()->settingsSheet(), QStringLiteral("sync"));
    // Both calls fill the same settingsSheet value, so the page asked for last replaces "sync".
    toolbar.openSettings();
    EXPECT_EQ(view->sheets()->settingsSheet(), QStringLiteral("profilo"));
}

TEST_F(ToolbarTest, TheToolbarShowsTheEnginesStateAndRefreshAndActivationAskForAPass)
{
    // The lines of a pass asked for; the store's reload writes sync lines of its own.
    QStringList lines;
    // The sink writes to a local list by reference, so it must be taken out before the test
    // returns. The filter keeps just the sync lines with one of two openings, which lets the test
    // compare the list with an empty one.
    Log::setSinkForTests([&lines](Log::Area area, const QString &line) {
        if (area == Log::Area::sync && (line.startsWith(u"«Aggiorna»") || line.startsWith(u"motore")))
            lines.append(line);
    });
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC));
    SyncEngine engine(Defaults::shared(), clock);
    view->setSyncEngine(&engine);
    EXPECT_EQ(toolbar.syncStatus(), Sync::off);

    // The state is set on the engine and read from the toolbar with no setSyncStatus or
    // setSyncMessage call between, so this covers the link from engine to view to toolbar.
    engine.setStateForTesting({.status = SyncEngine::Status::failed, .failureMessage = QStringLiteral("disco pieno")});
    EXPECT_EQ(toolbar.syncStatus(), Sync::failed);
    EXPECT_TRUE(toolbar.syncIndicatorShown());
    EXPECT_EQ(toolbar.syncHelp(), QStringLiteral("Sincronizzazione non riuscita: disco pieno"));
    engine.setStateForTesting({.status = SyncEngine::Status::idle});
    EXPECT_EQ(toolbar.syncStatus(), Sync::idle);
    EXPECT_FALSE(toolbar.syncIndicatorShown());

    // With sync switched off nothing is asked of the engine; switched on, each refresh and each
    // activation asks for a pass, which starts the engine that is not running.
    toolbar.refresh();
    view->commands()->becameActive();
    EXPECT_EQ(lines, QStringList());
    Defaults::shared().set(u"syncEnabled"_qs, true);
    // The logged sentence is the evidence that a pass was asked for, so a change to its wording
    // has to be made here too.
    const QString asked = QStringLiteral("«Aggiorna» premuto ma il motore non è pronto: lo avvio");
    toolbar.refresh();
    EXPECT_EQ(lines.count(asked), 1);
    view->commands()->becameActive();
    EXPECT_EQ(lines.count(asked), 2);

    // The engine is a local and the view lives until TearDown, so it is detached here. Sync is
    // still switched on, yet a refresh without an engine logs nothing more and the count stays at
    // 2.
    view->setSyncEngine(nullptr);
    toolbar.refresh();
    EXPECT_EQ(lines.count(asked), 2);
    Log::setSinkForTests({});
}

TEST_F(ToolbarTest, ImportIsOffForTheWholeSessionAndWhileANoteIsMade)
{
    EXPECT_TRUE(toolbar.importEnabled());
    startRecording(QStringLiteral("2026-03-02_15-30-00"));
    EXPECT_FALSE(toolbar.importEnabled());
    // The action checks the state itself: called while import is off, it opens no sheet, so it
    // does not rely on a disabled button.
    toolbar.importFromFile();
    EXPECT_FALSE(view->sheets()->showAudioImporter());
    EXPECT_TRUE(toolbar.homeEnabled() || view->routing()->sel() == Selection());
    stopRecording(); // the live session goes on
    EXPECT_FALSE(toolbar.importEnabled());
    endSession();
    EXPECT_TRUE(toolbar.importEnabled());
    toolbar.importFromFile();
    EXPECT_TRUE(view->sheets()->showAudioImporter());
    toolbar.importFromLink();
    EXPECT_TRUE(view->sheets()->showLinkImport());
}

TEST_F(ToolbarTest, TheSettingsButtonWarnsWithoutAProvider)
{
    model->setApiKeyConfigured(false);
    EXPECT_EQ(toolbar.settingsSymbol(), QStringLiteral("gearshape"));
    // Only a difference from the plain tip is required, which leaves the wording of the warning
    // free to change.
    EXPECT_NE(toolbar.settingsHelp(), QStringLiteral("Impostazioni"));
    model->setApiKeyConfigured(true);
    EXPECT_EQ(toolbar.settingsSymbol(), QStringLiteral("gearshape.fill"));
    EXPECT_EQ(toolbar.settingsHelp(), QStringLiteral("Impostazioni"));
}

// ---- Joining a call

class JoinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replaces the real opening of links, so the tests launch nothing and each opened link
        // becomes an "open ..." entry in the log.
        joiner.setOpener([this](const QUrl &url) { log.append(QStringLiteral("open ") + url.toString()); });
    }
    // Nothing is logged until the returned callback runs. It keeps the pointer and not a copy of
    // the text, so pass string literals or text that lives as long.
    CallJoiner::Action note(const char *what)
    {
        return [this, what] { log.append(QString::fromLatin1(what)); };
    }

    CallJoiner joiner;
    QStringList log;
};

TEST_F(JoinTest, TheLinkOpensOnlyOnAnAnswerThatEntersTheCall)
{
    const QString link = QStringLiteral("https://meet.example/abc");
    // The answer is a pointer to a member function, so the same steps, including the repeated
    // answer, run for each of the three choices.
    struct AnswerCase {
        const char *name;
        void (CallJoiner::*answer)();
        QStringList log;
    };
    const QList<AnswerCase> cases = {
        {"join and record", &CallJoiner::recordToo, {QStringLiteral("open ") + link, QStringLiteral("record")}},
        {"join only", &CallJoiner::joinOnly, {QStringLiteral("open ") + link, QStringLiteral("note")}},
        {"cancel", &CallJoiner::cancel, {}},
    };
    for (const AnswerCase &test : cases) {
        SCOPED_TRACE(test.name);
        // The joiner and the log are shared by the cases, so entries from the previous answer must
        // go before the next question.
        log.clear();
        joiner.joinCall(QUrl(link), true, note("record"), note("note"));
        EXPECT_TRUE(log.isEmpty()); // nothing opens while the question is asked
        EXPECT_TRUE(joiner.asking());
        (joiner.*test.answer)();
        EXPECT_FALSE(joiner.asking());
        // Order counts in this comparison: the link opens first and the callback runs after it.
        // Cancelling leaves the log empty.
        EXPECT_EQ(log, test.log);
        (joiner.*test.answer)(); // a second answer does nothing
        EXPECT_EQ(log, test.log);
    }
}

TEST_F(JoinTest, WithoutAutomaticRecordingItOpensAndGoesStraightToTheNote)
{
    // With false no question is asked and the record callback is not run, so the log holds the
    // opened link and then "note".
    joiner.joinCall(QUrl(QStringLiteral("https://meet.example/abc")), false, note("record"), note("note"));
    EXPECT_FALSE(joiner.asking());
    EXPECT_EQ(log, (QStringList{QStringLiteral("open https://meet.example/abc"), QStringLiteral("note")}));
    log.clear();
    // The note callback may be left out, and then opening the link is all that happens.
    joiner.joinCall(QUrl(QStringLiteral("https://meet.example/abc")), false, note("record"));
    EXPECT_EQ(log, QStringList{QStringLiteral("open https://meet.example/abc")});
}

TEST_F(JoinTest, OnlyWebLinksAreHandedToTheDesktop)
{
    // The first three have a scheme other than http or https, the fourth has the right scheme but
    // no host, and the last is empty. Recording is passed as true to show that a refused link does
    // not even raise the question.
    for (const char *link :
        {"file:///home/u/.local/bin/run.desktop", "javascript:alert(1)", "smb://host/share", "https:nohost", ""}) {
        SCOPED_TRACE(link);
        joiner.joinCall(QUrl(QString::fromLatin1(link)), true, note("record"), note("note"));
        EXPECT_TRUE(log.isEmpty());
        EXPECT_FALSE(joiner.asking());
    }
    // QUrl lowers the scheme as it parses, so upper case is accepted as a web link.
    joiner.joinCall(QUrl(QStringLiteral("HTTP://meet.example/x")), false, {});
    EXPECT_EQ(log.size(), 1);
}

TEST_F(JoinTest, ANewCallReplacesAQuestionStillOpen)
{
    joiner.joinCall(QUrl(QStringLiteral("https://a.example/1")), true, note("record first"), note("note first"));
    // The second call takes over the link and both callbacks, so a single answer logs two entries,
    // both from the second call and none from the first.
    joiner.joinCall(QUrl(QStringLiteral("https://b.example/2")), true, note("record second"), {});
    joiner.recordToo();
    EXPECT_EQ(log, (QStringList{QStringLiteral("open https://b.example/2"), QStringLiteral("record second")}));
}

} // namespace
