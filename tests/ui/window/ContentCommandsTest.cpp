#include "ui/window/ContentCommands.h"

#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/base/Defaults.h"
#include "tests/ui/window/ContentFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = Selection::Kind;
using Page = ContentRouting::Page;

class ContentCommandsTest : public ContentFixture
{
protected:
    ContentCommands &commands() { return *view->commands(); }
};

// Every file of the library written a day ago: a load trusts what it read.
void backdate(const QString &root)
{
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    const timespec times[2] = {{dayAgo, 0}, {dayAgo, 0}};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), times, 0);
    ::utimensat(AT_FDCWD, QFile::encodeName(root).constData(), times, 0);
}

// Everything the activation started on other threads has come back.
void settleThreads()
{
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST_F(ContentCommandsTest, AskingAcrossAllMeetingsHandsOnlyATextOn)
{
    commands().askAcrossAll(QString());
    EXPECT_EQ(view->routing()->sel(), Selection::section(Kind::askAll));
    EXPECT_TRUE(view->askAllModel()->question().isEmpty());
    EXPECT_FALSE(view->askAllModel()->autorun());
    view->routing()->goHome();
    commands().askAcrossAll(QStringLiteral("Chi segue la migrazione?"));
    EXPECT_EQ(view->routing()->sel(), Selection::section(Kind::askAll));
    EXPECT_EQ(view->askAllModel()->question(), QStringLiteral("Chi segue la migrazione?"));
    EXPECT_TRUE(view->askAllModel()->autorun());
}

// "Confronta con…" of a meeting opens the comparison with that meeting first; the same
// meeting as the second choice is let go, and a meeting the library does not list opens nothing.
TEST_F(ContentCommandsTest, CompareWithOpensTheComparisonWithTheMeetingFirst)
{
    CompareModel &compare = *view->compareModel();
    compare.setIdB(QStringLiteral("2026-03-01_09-00-00"));
    commands().compareWith(QStringLiteral("2026-03-03_10-00-00"));
    EXPECT_EQ(view->routing()->sel(), Selection::section(Kind::compare));
    EXPECT_EQ(view->routing()->page(), ContentRouting::Page::compare);
    EXPECT_EQ(compare.idA(), QStringLiteral("2026-03-03_10-00-00"));
    EXPECT_EQ(compare.idB(), QStringLiteral("2026-03-01_09-00-00"));

    view->routing()->goHome();
    commands().compareWith(QStringLiteral("2026-03-01_09-00-00"));
    EXPECT_EQ(compare.idA(), QStringLiteral("2026-03-01_09-00-00"));
    EXPECT_EQ(compare.idB(), std::nullopt);

    view->routing()->goHome();
    commands().compareWith(QStringLiteral("2020-01-01_00-00-00"));
    EXPECT_EQ(view->routing()->sel(), Selection());
    EXPECT_EQ(compare.idA(), QStringLiteral("2026-03-01_09-00-00"));
}

TEST_F(ContentCommandsTest, RecordingAnEventSelectsItsMeetingEvenWhenTheRecorderIsBusy)
{
    model->setIsRecording(true); // busy: the start is refused
    commands().recordEvent(QStringLiteral("Standup"),
        QStringLiteral("evt-1"),
        QStringLiteral("https://meet.example/x"));
    ASSERT_EQ(view->routing()->sel().kind(), Kind::meeting);
    EXPECT_EQ(view->routing()->page(), Page::meeting);
    EXPECT_EQ(view->routing()->pageMeetingTitle(), QStringLiteral("Standup"));
    EXPECT_TRUE(model->activeMeetingID().isEmpty());
}

TEST_F(ContentCommandsTest, AppearingOpensTheOpenNoteMeetingAndAsksForOnboardingOnce)
{
    struct AppearCase {
        const char *name;
        QString openNote; // empty: absent
        bool onboarded;
        Selection sel;
        bool onboarding;
    };
    const QList<AppearCase> cases = {
        {"first launch", {}, false, Selection(), true},
        {"a known meeting", QStringLiteral("2026-03-01_09-00-00"), true, meeting("2026-03-01_09-00-00"), false},
        {"an unknown meeting", QStringLiteral("2020-01-01_00-00-00"), true, Selection(), false},
    };
    for (const AppearCase &test : cases) {
        SCOPED_TRACE(test.name);
        Defaults &defaults = Defaults::shared();
        defaults.remove(QStringLiteral("openNote"));
        if (!test.openNote.isEmpty())
            (void)defaults.set(QStringLiteral("openNote"), test.openNote);
        (void)defaults.set(QStringLiteral("didCompleteOnboarding"), test.onboarded);
        ContentViewModel fresh(MeetingStore::shared(), model);
        fresh.commands()->appeared();
        EXPECT_EQ(fresh.routing()->sel(), test.sel);
        EXPECT_EQ(fresh.sheets()->showOnboarding(), test.onboarding);
        EXPECT_FALSE(fresh.sheets()->showWhatsNew());
        EXPECT_EQ(defaults.string(QStringLiteral("openNote")).value_or(QString()), test.openNote); // kept
    }
}

TEST_F(ContentCommandsTest, EveryFinalisedSessionReloadsAndSelectsItsMeeting)
{
    const QString id = QStringLiteral("2026-03-05_11-00-00");
    makeMeetingFolder(root, id, {{QStringLiteral("meta.json"), R"({"title":"Nuova"})"}});
    model->setLastFinalizedID(id);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));
    EXPECT_EQ(view->routing()->page(), Page::meeting); // the reload found it

    // The same meeting finalised again (a regenerated note) is selected again.
    view->routing()->goHome();
    model->setLastFinalizedID(id);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));
}

// An activation reloads the store only when the library changed on disk, and looks for
// interrupted recordings only in a storage root it has not looked through yet.
TEST_F(ContentCommandsTest, ActivationReloadsWhatChangedAndLooksForRecordingsInANewRoot)
{
    makeMeetingFolder(root, QStringLiteral("2026-03-06_08-00-00"), {{QStringLiteral("mic.wav"), "RIFF"}});
    backdate(root);
    MeetingStore::shared().reload();
    view->sheets()->refreshInterrupted();
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->recoverable().size() == 1; }));
    view->sheets()->setRecoverable({}); // a look in this root would offer it again
    // A reload on a worker that an earlier step started is done before the count begins.
    ASSERT_TRUE(waitUntil([] { return !MeetingStore::shared().isReloadingInBackground(); }));
    settleThreads();
    QSignalSpy reloads(&MeetingStore::shared(), &MeetingStore::meetingsReloaded);

    commands().becameActive();
    settleThreads();
    EXPECT_EQ(reloads.count(), 0) << "nothing changed on disk";
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty()) << "the root was looked through at the appearance";

    // Edited by another program.
    writeFile(root + QStringLiteral("/2026-03-02_15-30-00/notes.md"), "# Cambiato fuori\n");
    commands().becameActive();
    ASSERT_TRUE(waitUntil([&] { return reloads.count() == 1; }));
    settleThreads();
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty());
    backdate(root);
    MeetingStore::shared().reload();
    reloads.clear();

    // Another root: it is read, and its interrupted recordings are offered.
    const QString other = dataHome() + QStringLiteral("/Altrove");
    makeMeetingFolder(other, QStringLiteral("2026-04-01_08-00-00"), {{QStringLiteral("system.wav"), "RIFF"}});
    Defaults::shared().set(QStringLiteral("recordingsFolder"), other);
    commands().becameActive();
    // The library is read on a worker: it is published after the look for recordings, or before.
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->recoverable().size() == 1 && reloads.count() >= 1; }));
    EXPECT_TRUE(view->sheets()->recoverable().first().endsWith(u"2026-04-01_08-00-00"));
    EXPECT_EQ(MeetingStore::shared().meetings().size(), 1);
}

// Right after the stop, the new meeting's folder (not yet in the store) shows as its page at
// once; the note that then arrives counts its decisions without a restart.
TEST_F(ContentCommandsTest, TheStoppedMeetingShowsAtOnceAndItsDecisionsCount)
{
    const QString id = QStringLiteral("2026-03-06_16-00-00");
    startRecording(id);
    view->routing()->openMeeting(id);
    EXPECT_EQ(view->routing()->page(), Page::live);
    makeMeetingFolder(root, id, {{QStringLiteral("mic.wav"), QByteArray(64, '\0')}});
    endSession();
    EXPECT_EQ(view->routing()->page(), Page::meeting);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(id));

    const qsizetype before = MeetingStore::shared().decisions().size();
    writeFile(root + u'/' + id + QStringLiteral("/notes.md"),
        "# Fornitore\n\n## Decisioni\n- Cambiare il corriere\n- Rivedere i costi\n");
    Q_EMIT model->sessionFinalized(id);
    EXPECT_EQ(MeetingStore::shared().decisions().size(), before + 2);
    view->routing()->openSection(Kind::decisions);
    EXPECT_EQ(view->counts()->sectionCount(), int(before + 2));
}

} // namespace
