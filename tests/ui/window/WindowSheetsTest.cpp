/*
 * Drives the state behind the window's sheets without loading any QML. A test sets a field on the
 * sheets object or an error on the recorder, reads which single presentation results, and
 * dismisses it, which must reset the field it came from. Commands such as making a project, a note
 * or a link import are checked by their effect on the store, the disk, the route and the sheet
 * that asked for them. Downloads and recoveries end later, on the event loop, so those tests wait
 * on the state before they compare it.
 */
#include "Core/ai/AppVersion.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "maintenance/MailtoLink.h"
#include "tests/support/StreamServer.h"
#include "tests/ui/window/SidebarFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>

namespace {

using Presentation = ContentSheets::Presentation;

// The id of the meeting SetUp writes with a title and no project. It is the target where a sheet
// needs a meeting to ask about.
const QString kLoose = QStringLiteral("2026-03-01_10-00-00");

// Adds one loose meeting to the sidebar fixture. It is written before the reload, so the store
// already lists it when a test begins.
class WindowSheetsTest : public SidebarFixture
{
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        meeting(kLoose, {{QStringLiteral("title"), QStringLiteral("Senza progetto")}});
        reload();
    }
    void TearDown() override
    {
        // The override is static and would outlast the test. Handing back nullopt drops it, so the
        // next test does not start with the address the feedback row sets.
        MailtoLink::setSupportAddressForTests(std::nullopt);
        SidebarFixture::TearDown();
    }

    // An interrupted recording: raw audio, no transcript.
    QString interrupted(const QString &id, const QByteArray &system = "RIFF")
    {
        return makeMeetingFolder(root, id, {{QStringLiteral("system.wav"), system}});
    }
    // Reads the file on disk, not the store, so a test sees what was really written. Text that is
    // not valid JSON gives an empty object, in which every lookup fails.
    QJsonObject metaOf(const QString &id) const
    {
        return QJsonDocument::fromJson(readFile(root + u'/' + id + QStringLiteral("/meta.json"))).object();
    }
    // The ids in the store's own order. Taken before and after a command, two such lists also show
    // a change of order.
    [[nodiscard]] QStringList ids() const
    {
        QStringList out;
        for (const Meeting &m : store->meetings())
            out.append(m.id);
        return out;
    }
};

// One presentation with the way to raise it and the check that closing undid it. The name has to
// match the one the sheets object reports, as it is also passed to dismissNamed.
struct Row {
    const char *name;
    Presentation presentation;
    std::function<void(ContentSheets &, RecorderModel &)> raise;
    std::function<bool(ContentSheets &, RecorderModel &)> reset;
};

TEST_F(WindowSheetsTest, EachPresentationShowsWhileItsFieldSaysSoAndClosingResetsIt)
{
    // These four show only while a view hosts them. Without these lines their rows would stay at
    // none after being raised.
    view->sheets()->setHosted(Presentation::settings, true);
    view->sheets()->setHosted(Presentation::feedback, true);
    view->sheets()->setHosted(Presentation::whatsNew, true);
    view->sheets()->setHosted(Presentation::onboarding, true);
    const QList<Row> rows{
        {"settings",
            Presentation::settings,
            [](auto &v, auto &) { v.setSettingsSheet(QStringLiteral("sync")); },
            [](auto &v, auto &) { return v.settingsSheet().isEmpty(); }},
        {"feedback",
            Presentation::feedback,
            [](auto &v, auto &r) {
                // This build's address takes no mail: the answer would have nowhere to go.
                r.setAskHowItsGoing(true);
                // With no address to write to, the recorder's request alone shows nothing. The
                // request is then lowered before the address is set, so the second raise is a
                // change from false to true and the sheet is weighed again with the address in
                // place.
                EXPECT_EQ(v.presentation(), Presentation::none);
                r.setAskHowItsGoing(false);
                MailtoLink::setSupportAddressForTests(QStringLiteral("supporto@example.org"));
                r.setAskHowItsGoing(true);
            },
            [](auto &, auto &r) { return !r.askHowItsGoing(); }},
        {"whatsNew",
            Presentation::whatsNew,
            [](auto &v, auto &) { v.setShowWhatsNew(true); },
            [](auto &v, auto &) { return !v.showWhatsNew(); }},
        {"onboarding",
            Presentation::onboarding,
            [](auto &v, auto &) { v.setShowOnboarding(true); },
            [](auto &v, auto &) { return !v.showOnboarding(); }},
        {"newFolder",
            Presentation::newFolder,
            [](auto &v, auto &) { v.setShowNewFolder(true); },
            [](auto &v, auto &) { return !v.showNewFolder(); }},
        {"newNote",
            Presentation::newNote,
            [](auto &v, auto &) { v.setShowNewNote(true); },
            [](auto &v, auto &) { return !v.showNewNote(); }},
        {"linkImport",
            Presentation::linkImport,
            [](auto &v, auto &) { v.setShowLinkImport(true); },
            [](auto &v, auto &) { return !v.showLinkImport(); }},
        {"importError",
            Presentation::importError,
            [](auto &, auto &r) { r.setImportError(QStringLiteral("no")); },
            [](auto &, auto &r) { return r.importError().isEmpty(); }},
        {"recoverError",
            Presentation::recoverError,
            [](auto &, auto &r) { r.setRecoverError(QStringLiteral("no")); },
            [](auto &, auto &r) { return r.recoverError().isEmpty(); }},
        {"noteError",
            Presentation::noteError,
            [](auto &, auto &r) { r.setNoteError(QStringLiteral("no")); },
            [](auto &, auto &r) { return r.noteError().isEmpty(); }},
        {"audioImporter",
            Presentation::audioImporter,
            [](auto &v, auto &) { v.setShowAudioImporter(true); },
            [](auto &v, auto &) { return !v.showAudioImporter(); }},
        {"rename",
            Presentation::rename,
            [](auto &v, auto &) { v.renameFolder(QStringLiteral("Acme")); },
            [](auto &v, auto &) { return v.renameTarget().isNone(); }},
        {"deleteProject",
            Presentation::deleteProject,
            [](auto &v, auto &) { v.setFolderToDelete(QStringLiteral("Acme")); },
            [](auto &v, auto &) { return v.folderToDelete().isEmpty(); }},
        {"disableShare",
            Presentation::disableShare,
            [](auto &v, auto &) { v.askToDisableShare(kLoose); },
            [](auto &v, auto &) { return !v.hasShareToDisable(); }},
        {"update",
            Presentation::update,
            [](auto &v, auto &) { v.setExternallyWanted(Presentation::update, true); },
            [](auto &v, auto &) { return !v.wants(Presentation::update); }},
        {"trashMeeting",
            Presentation::trashMeeting,
            [](auto &v, auto &) { v.askToDelete(kLoose); },
            [](auto &v, auto &) { return !v.hasPendingDelete(); }},
        {"trashSelected",
            Presentation::trashSelected,
            [](auto &v, auto &) { v.setConfirmTrashSelected(true); },
            [](auto &v, auto &) { return !v.confirmTrashSelected(); }},
        {"interrupted",
            Presentation::interrupted,
            [](auto &v, auto &) { v.setRecoverable({QStringLiteral("/nowhere/2026-01-01_00-00-00")}); },
            [](auto &v, auto &) { return v.recoverable().isEmpty(); }},
    };
    // Every row starts and ends with nothing showing, so a field that one row leaves set is caught
    // there and does not disturb the rows after it.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(view->sheets()->presentation(), Presentation::none);
        row.raise(*view->sheets(), *model);
        EXPECT_EQ(view->sheets()->presentation(), row.presentation);
        EXPECT_EQ(view->sheets()->presentationName(), QString::fromLatin1(row.name));
        // Closed by the system (Escape, the window's close) or by its own cancel button: the
        // view hands it back by name either way.
        view->sheets()->dismissNamed(QString::fromLatin1(row.name));
        // Looks at the source field itself. The presentation alone could read none while its field
        // is still set, and the sheet would then come back later.
        EXPECT_TRUE(row.reset(*view->sheets(), *model));
        EXPECT_EQ(view->sheets()->presentation(), Presentation::none);
    }
    EXPECT_EQ(Defaults::shared().string(QStringLiteral("lastSeenVersion")), AppVersion::current());
}

TEST_F(WindowSheetsTest, OneShowsAtATimeAndTheOthersWaitInTableOrder)
{
    // Not hosted: the onboarding and the settings wait for a view and never block the others.
    view->sheets()->setShowOnboarding(true);
    view->sheets()->setSettingsSheet(QStringLiteral("profilo"));
    EXPECT_EQ(view->sheets()->presentation(), Presentation::none);

    // The spy starts after the two unhosted requests. It should count three changes: none to
    // interrupted, interrupted to newFolder, newFolder to none. The import error raised and
    // cleared in the background adds no change.
    QSignalSpy changes(view->sheets(), &ContentSheets::presentationChanged);
    view->sheets()->setRecoverable({root + QStringLiteral("/x")});
    EXPECT_EQ(view->sheets()->presentation(), Presentation::interrupted);
    // An earlier one wanted later does not push the one showing aside.
    model->setImportError(QStringLiteral("Formato non supportato"));
    // The import error was raised first, yet the new project sheet comes up next when the
    // interrupted one is dismissed: the order of the table decides, not the order of asking.
    view->sheets()->setShowNewFolder(true);
    EXPECT_EQ(view->sheets()->presentation(), Presentation::interrupted);
    view->sheets()->dismiss(Presentation::interrupted);
    EXPECT_EQ(view->sheets()->presentation(), Presentation::newFolder);
    // The recorder clears its own error: the next one waits for nothing.
    model->setImportError({});
    view->sheets()->dismiss(Presentation::newFolder);
    EXPECT_EQ(view->sheets()->presentation(), Presentation::none);
    EXPECT_EQ(changes.count(), 3);

    // A host arrives: the onboarding queued at start shows now.
    view->sheets()->setHosted(Presentation::onboarding, true);
    // The settings were asked for as well but still have no host, so they do not compete here.
    EXPECT_EQ(view->sheets()->presentation(), Presentation::onboarding);
}

TEST_F(WindowSheetsTest, NewProjectsTakeTrimmedNamesAndBlankOnesDoNothing)
{
    // What is typed, and the name that should result; nullopt means the list of projects stays as
    // it was.
    struct Case {
        const char *typed;
        std::optional<QString> made;
    };
    // The order matters: the last case is refused only because the one before it has already made
    // "Caffè Aurora".
    const QList<Case> cases{
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\n\t \n", std::nullopt},
        {"  Caffè Aurora \n", QStringLiteral("Caffè Aurora")},
        {"caffè aurora", std::nullopt}, // the same name in another case: ignored, closed all the same
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QStringList before = store->folders();
        view->sheets()->setShowNewFolder(true);
        view->sheets()->setNewFolderName(QString::fromUtf8(c.typed));
        // Worked out before the command runs, from the name the sheet holds at that moment.
        const bool blank = !ContentSheets::canConfirm(view->sheets()->newFolderName());
        view->commands()->createFolder();
        if (c.made) {
            // The new project goes at the end of the list, under the trimmed name: "  Caffè Aurora
            // \n" adds "Caffè Aurora".
            EXPECT_EQ(store->folders(), before + QStringList{*c.made});
            EXPECT_FALSE(view->sheets()->showNewFolder());
        } else {
            EXPECT_EQ(store->folders(), before);
            // Blank input leaves the sheet open; a refused name closes it.
            EXPECT_EQ(view->sheets()->showNewFolder(), blank || QString::fromUtf8(c.typed).trimmed().isEmpty());
        }
        // Blank names leave the sheet open, so it is closed here and the next case opens it anew.
        view->sheets()->setShowNewFolder(false);
    }
    EXPECT_EQ(view->routing()->sel(), Selection()); // nothing else changes
}

TEST_F(WindowSheetsTest, NewNotesAreOpenedInTheirProjectWithOneReload)
{
    // The project has to be known to the store before a note can be filed under it. The spy is set
    // up only after this reload, so it is not counted.
    projects({QStringLiteral("Acme")});
    reload();
    QSignalSpy reloads(store.get(), &MeetingStore::meetingsReloaded);

    struct Case {
        const char *title;
        QString project;
        bool made;
    };
    const QList<Case> cases{
        {"  ", {}, false},
        {"\nRinnovo contratto\n", {}, true},
        {"Kick-off", QStringLiteral("Acme"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Each case counts its own reloads. Without the clear, the second note would read two.
        reloads.clear();
        const QStringList before = ids();
        view->sheets()->setShowNewNote(true);
        view->sheets()->setNewNoteTitle(QString::fromUtf8(c.title));
        view->sheets()->setNewNoteFolder(c.project);
        EXPECT_EQ(view->commands()->createNote(), c.made);
        EXPECT_EQ(view->sheets()->showNewNote(), !c.made);
        // A refused title must cost nothing: no note, no reload, and the sheet is still open.
        if (!c.made) {
            EXPECT_EQ(ids(), before);
            EXPECT_EQ(reloads.count(), 0);
            continue;
        }
        // Exactly one reload per note. A second one would mean that creating, filing and opening
        // the note each refresh the list on their own.
        EXPECT_EQ(reloads.count(), 1);
        ASSERT_TRUE(view->routing()->sel().isMeeting());
        // The command returns only success or failure, so the id of the new note is learned from
        // the route that was opened. It must be absent from the list taken before.
        const QString id = view->routing()->sel().payload();
        EXPECT_FALSE(before.contains(id));
        const QJsonObject meta = metaOf(id);
        // "\nRinnovo contratto\n" has to be stored as "Rinnovo contratto".
        EXPECT_EQ(meta.value(QStringLiteral("title")).toString(), QString::fromUtf8(c.title).trimmed());
        // "Nessuno": no project key at all.
        EXPECT_EQ(meta.contains(QStringLiteral("folder")), !c.project.isEmpty());
        if (!c.project.isEmpty()) {
            EXPECT_EQ(projectOf(id), c.project);
        }
        EXPECT_EQ(view->routing()->page(), ContentRouting::Page::meeting);
    }
}

TEST_F(WindowSheetsTest, ANoteThatCannotBeMadeKeepsTheSheetAndItsTitle)
{
    // A file where the storage root's folders go: nothing can be made under it.
    ASSERT_TRUE(QDir(root).removeRecursively());
    writeFile(root, "not a folder");
    // Gives the route a known place, so the last check can tell that a failed note leaves it where
    // it was.
    view->routing()->openSection(Selection::Kind::actions);
    view->sheets()->setShowNewNote(true);
    view->sheets()->setNewNoteTitle(QStringLiteral("Rinnovo"));
    EXPECT_FALSE(view->commands()->createNote());
    EXPECT_TRUE(view->sheets()->showNewNote());
    // The title stays in the sheet, so that the user can try again without typing it a second
    // time.
    EXPECT_EQ(view->sheets()->newNoteTitle(), QStringLiteral("Rinnovo"));
    EXPECT_EQ(view->routing()->sel(), Selection::section(Selection::Kind::actions));
}

TEST_F(WindowSheetsTest, ALinkIsKeptOnCancelAndEmptiedOnceItsImportStarts)
{
    QStringList statuses;
    // Collects the status texts from the start. An empty list further down then proves that
    // neither the blank link nor the cancel reached the recorder.
    QObject::connect(model, &RecorderModel::statusChanged, model, [&] { statuses.append(model->status()); });
    view->sheets()->setShowLinkImport(true);
    view->sheets()->setLinkToImport(QStringLiteral("  \n"));
    view->commands()->startLinkImport();
    EXPECT_TRUE(view->sheets()->showLinkImport()); // blank: nothing reaches the recorder
    view->sheets()->setLinkToImport(QStringLiteral(" non è un indirizzo \n"));
    view->sheets()->dismiss(Presentation::linkImport);
    EXPECT_FALSE(view->sheets()->showLinkImport());
    // Kept exactly as typed, with its spaces and line break: cancelling does not trim.
    EXPECT_EQ(view->sheets()->linkToImport(), QStringLiteral(" non è un indirizzo \n"));
    EXPECT_TRUE(statuses.isEmpty());

    view->sheets()->setShowLinkImport(true);
    // Starts with the text kept from the cancelled sheet; nothing is typed again.
    view->commands()->startLinkImport();
    EXPECT_FALSE(view->sheets()->showLinkImport());
    EXPECT_TRUE(view->sheets()->linkToImport().isEmpty());
    // The recorder refuses what is no web address, on its status line.
    ASSERT_TRUE(waitUntil([&] { return !statuses.isEmpty(); }));
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("⚠️"))) << model->status().toStdString();
}

// A download that would run for minutes: the sheet opened again shows it and stops it, and
// says so; the stop is no failure, so no alert, and nothing is imported.
TEST_F(WindowSheetsTest, TheLinkSheetStopsARunningDownloadAndSaysSo)
{
    StreamServer drip(StreamServer::Mode::drip, 1 << 20, std::chrono::milliseconds(10));
    ASSERT_TRUE(drip.listening());
    MediaLink::Options options;
    options.root = tempPath(QStringLiteral("downloads"));
    model->setLinkOptions(options);
    // The meetings before the download, compared at the end to show that the stopped import added
    // none.
    const QStringList before = ids();

    EXPECT_FALSE(view->sheets()->linkDownloading());
    view->sheets()->cancelLinkImport(); // nothing runs: nothing to stop, nothing said
    EXPECT_TRUE(view->sheets()->linkImportNote().isEmpty());
    view->sheets()->setShowLinkImport(true);
    view->sheets()->setLinkToImport(drip.url(QStringLiteral("/call.mp3")).toString());
    view->commands()->startLinkImport();
    EXPECT_FALSE(view->sheets()->showLinkImport());
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->linkDownloading(); }));
    // Waits until the server has sent some bytes, so the stop below cuts a transfer under way and
    // not one that has yet to begin.
    ASSERT_TRUE(waitUntil([&] { return drip.written() > 0; }));

    view->sheets()->setShowLinkImport(true);
    EXPECT_TRUE(view->sheets()->linkImportNote().startsWith(QStringLiteral("Scarico il file…")))
        << view->sheets()->linkImportNote().toStdString();
    view->sheets()->cancelLinkImport();
    // The stop is not immediate. The download flag and the recorder's live session both have to be
    // down before the results are read.
    ASSERT_TRUE(waitUntil([&] { return !view->sheets()->linkDownloading() && !model->isLiveSession(); }));
    EXPECT_TRUE(view->sheets()->showLinkImport());
    EXPECT_EQ(view->sheets()->linkImportNote(), QStringLiteral("Download annullato."));
    EXPECT_TRUE(model->importError().isEmpty());
    EXPECT_EQ(view->sheets()->presentation(), Presentation::linkImport);
    // What had arrived by then must be gone: a stopped download leaves no partial file in its
    // folder.
    EXPECT_TRUE(QDir(options.root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Reads the storage again, so a meeting folder created on disk but not yet listed would show
    // up in the comparison.
    reload();
    EXPECT_EQ(ids(), before);

    // Told once: the sheet opened again says nothing of it.
    view->sheets()->dismiss(Presentation::linkImport);
    view->sheets()->setShowLinkImport(true);
    EXPECT_TRUE(view->sheets()->linkImportNote().isEmpty());
}

// Two folders hold a mix and can be completed; the one between them holds only a system track that
// is not audio and must fail. The failure must not stop the queue, and afterwards only that folder
// is offered again.
TEST_F(WindowSheetsTest, CompletingInterruptedRecordingsRunsThemInOrderAndOffersWhatFailed)
{
    const QString a
        = makeMeetingFolder(root, QStringLiteral("2026-02-01_09-00-00"), {{QStringLiteral("mixed_16k.wav"), "RIFF"}});
    const QString b = interrupted(QStringLiteral("2026-02-02_09-00-00"), "not audio");
    const QString c
        = makeMeetingFolder(root, QStringLiteral("2026-02-03_09-00-00"), {{QStringLiteral("mixed_16k.wav"), "RIFF"}});
    // The transcription's stand-in: a mix handed on becomes a transcript in its folder.
    QStringList events;
    // The value of recovering() at the moment each recovery ends. Sampling it inside the signals
    // works even when all of them finish before the call returns.
    QList<bool> heldThroughout;
    // Writing the transcript is what makes the folder complete, so the check after the run no
    // longer offers it. The folder is taken from the path of the output.
    QObject::connect(model, &RecorderModel::lastOutputChanged, model, [&] {
        const QString folder = QFileInfo(model->lastOutput()).path();
        writeFile(folder + QStringLiteral("/transcript.txt"), "[00:00] ciao");
        events.append(QFileInfo(folder).fileName());
        heldThroughout.append(view->sheets()->recovering());
    });
    QObject::connect(model, &RecorderModel::recoverErrorChanged, model, [&] {
        // The signal also comes when the error is cleared. Only a text counts as a failure;
        // otherwise the list of events would grow too long.
        if (!model->recoverError().isEmpty()) {
            events.append(QStringLiteral("failed"));
            heldThroughout.append(view->sheets()->recovering());
        }
    });

    view->sheets()->refreshInterrupted();
    // The search for interrupted folders delivers its result later, so the list is waited for and
    // not read straight after the call.
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->recoverable().size() == 3; }));
    const QStringList offered = view->sheets()->recoverable();
    // Only the set of folders is checked here, so a sorted copy is compared. The offered order is
    // kept for the events below.
    QStringList sorted = offered;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{a, b, c}));
    // Recovered in the order offered, one after the other.
    QStringList expected;
    // If a, b, c are offered in that order, the expected events are "2026-02-01_09-00-00",
    // "failed", "2026-02-03_09-00-00".
    for (const QString &folder : offered)
        expected.append(folder == b ? QStringLiteral("failed") : QFileInfo(folder).fileName());
    view->sheets()->completeInterrupted();
    // The offer is emptied as soon as the run is accepted, so the same folders cannot be started
    // twice from it.
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty());
    // Recoveries that end at once may finish inside the call: the hold is checked at each one.
    ASSERT_TRUE(waitUntil([&] { return !view->sheets()->recovering(); }, std::chrono::seconds(30)));
    EXPECT_EQ(events, expected);
    // One sample for each of the three folders: the hold must not drop between one recovery and
    // the next.
    EXPECT_EQ(heldThroughout, (QList<bool>{true, true, true}));
    // The check after: only the failed folder is left to offer.
    ASSERT_TRUE(waitUntil([&] { return !view->sheets()->recoverable().isEmpty(); }));
    EXPECT_EQ(view->sheets()->recoverable(), QStringList{b});

    // It fails again, last this time: while its alert shows nothing is offered; closing it offers it.
    view->sheets()->completeInterrupted();
    ASSERT_TRUE(waitUntil([&] { return !view->sheets()->recovering(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(model->recoverError().isEmpty());
    EXPECT_EQ(view->sheets()->presentation(), Presentation::recoverError);
    // Gives a new offer time to turn up, so the empty list below is a real result and not one read
    // too early.
    settle();
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty());
    view->sheets()->dismiss(Presentation::recoverError);
    // Closing the alert is what sets off the new check, whose result again arrives later.
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->recoverable() == QStringList{b}; }));
    EXPECT_EQ(view->sheets()->presentation(), Presentation::interrupted);
}

TEST_F(WindowSheetsTest, IgnoringInterruptedRecordingsStoresThemAndOffersNothingAgain)
{
    const QString a = interrupted(QStringLiteral("2026-02-01_09-00-00"));
    const QString b = interrupted(QStringLiteral("2026-02-02_09-00-00"));
    view->sheets()->refreshInterrupted();
    ASSERT_TRUE(waitUntil([&] { return view->sheets()->recoverable().size() == 2; }));
    // Escape is "Ignora".
    view->sheets()->dismiss(Presentation::interrupted);
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty());
    // The folder names are stored, not the full paths, and in date order. If the key was not
    // written, value_or gives an empty list and the comparison fails cleanly.
    EXPECT_EQ(Defaults::shared().stringArray(QStringLiteral("ignoredInterrupted")).value_or(QStringList()),
        (QStringList{QStringLiteral("2026-02-01_09-00-00"), QStringLiteral("2026-02-02_09-00-00")}));
    // Asks again with both folders still on disk. settle() gives a late result time to arrive
    // before the list is checked.
    view->sheets()->refreshInterrupted();
    settle();
    EXPECT_TRUE(view->sheets()->recoverable().isEmpty());
    // The store's own search leaves the ignored folders out too, so they are not merely hidden by
    // the sheets object.
    EXPECT_TRUE(MeetingStore::interruptedSessions().isEmpty());
    (void)a;
    (void)b;
}

TEST_F(WindowSheetsTest, ThePickerOffersAudioAndVideoFilesAndIgnoresAnEmptyChoice)
{
    const QStringList filters = ContentSheets::audioNameFilters();
    // All the patterns sit in one single filter entry, so the loop looks for each of them inside
    // the first string.
    ASSERT_EQ(filters.size(), 1);
    for (const char *glob : {"*.mp3", "*.wav", "*.m4a", "*.mp4", "*.mov"})
        EXPECT_TRUE(filters.first().contains(QString::fromLatin1(glob))) << glob;
    EXPECT_FALSE(filters.first().contains(QStringLiteral("*.txt")));

    // Any import that reached the recorder far enough to change its status would be counted here.
    QSignalSpy statuses(model, &RecorderModel::statusChanged);
    view->commands()->importFile(QUrl());
    // A web address is no local file, so it is dropped in the same way as the empty choice. Links
    // have their own sheet.
    view->commands()->importFile(QUrl(QStringLiteral("https://example.com/a.mp3")));
    // A status could still come from the event loop, so zero is checked only after it has settled.
    settle();
    EXPECT_EQ(statuses.count(), 0);
}

} // namespace
