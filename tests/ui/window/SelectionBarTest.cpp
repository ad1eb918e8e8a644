/*
 * Drives the bar that acts on several selected meetings at once: select all, move, export and
 * trash. A test puts meetings on disk, reloads the store and sets the selection on the view; the
 * bar takes the selection from there, and the view, the store and the export folder show the
 * outcome. Moving, trashing and a completed export leave selection mode, while a cancelled panel
 * and a bare exportSelected() keep it. File checks after a move must first wait for the store's
 * writes.
 */
#include "Core/base/FileIO.h"
#include "Core/base/SaveTarget.h"
#include "platform/filemanager/FolderRevealer.h"
#include "tests/ui/window/SidebarFixture.h"
#include "ui/window/SelectionBarModel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

// Keeps the folders it was asked to show.
class RevealerFake : public FolderRevealer
{
public:
    void reveal(const QString &folder) override { shown.append(folder); }
    QStringList shown;
};

// The ids run from oldest to newest. Expected selections are listed in this order, while the
// store's own lists come newest first.
const QString kA = QStringLiteral("2026-03-01_10-00-00");
const QString kB = QStringLiteral("2026-03-02_10-00-00");
const QString kC = QStringLiteral("2026-03-03_10-00-00");
const QString kD = QStringLiteral("2026-03-04_10-00-00");

// An empty project leaves the key out instead of writing an empty one. The move test relies on
// this when it compares a whole file with meta(title).
QJsonObject meta(const QString &title, const QString &project = {})
{
    QJsonObject object{{QStringLiteral("title"), title}};
    if (!project.isEmpty())
        object.insert(QStringLiteral("folder"), project);
    return object;
}

class SelectionBarTest : public SidebarFixture
{
protected:
    // The base set-up has to come first, because it provides the view that the bar is taken from.
    // The fake revealer records the folders, so an export opens no window on the desktop.
    void SetUp() override
    {
        SidebarFixture::SetUp();
        projects({QStringLiteral("Acme"), QStringLiteral("Beta")});
        bar = view->selectionBar();
        revealer = std::make_shared<RevealerFake>();
        bar->setRevealer(revealer);
    }
    // The texts are picked for the searches: "marketing" finds kA and kC, "contratti" finds kB
    // alone, and kD matches neither. kA and kD have no project.
    void library()
    {
        meeting(kA, meta(QStringLiteral("Budget marketing")), "# Budget\nmarketing e fiere\n");
        meeting(kB, meta(QStringLiteral("Fornitori"), QStringLiteral("Acme")), "# Fornitori\ncontratti\n");
        meeting(kC, meta(QStringLiteral("Piano marketing"), QStringLiteral("Beta")), "# Piano\nmarketing digitale\n");
        meeting(kD, meta(QStringLiteral("Colloquio")), "# Colloquio\ncandidato\n");
        // A collapsed project still lends its meetings to select all.
        view->setExpandedFolders({QStringLiteral("Acme")});
        reload();
    }
    // Setting the ids replaces the earlier selection, so select({}) means selection mode with
    // nothing chosen.
    void select(const QStringList &ids)
    {
        view->setSelecting(true);
        view->setSelectedIDs(ids);
    }
    QString metaPath(const QString &id) const { return root + u'/' + id + QStringLiteral("/meta.json"); }

    SelectionBarModel *bar = nullptr;
    std::shared_ptr<RevealerFake> revealer;
};

TEST_F(SelectionBarTest, SelectAllTakesTheSearchHitsAndTheSelectionOutlivesTheSearch)
{
    library();
    select({});
    view->setSearchText(QStringLiteral("marketing"));
    ASSERT_TRUE(bar->canSelectAll());
    EXPECT_FALSE(bar->allSelected());
    // Nothing is selected yet, so the toggle selects. It takes the two hits and leaves out kB and
    // kD, which the search hides.
    bar->toggleAll();
    EXPECT_EQ(view->selectedIDs(), (QStringList{kA, kC}));
    EXPECT_TRUE(bar->allSelected());
    EXPECT_EQ(bar->countText(), QStringLiteral("2 selezionate"));
    // One meeting needs the singular in both texts, the count and the question before trashing.
    view->setSelectedIDs({kA});
    EXPECT_EQ(bar->countText(), QStringLiteral("1 selezionata"));
    EXPECT_EQ(bar->trashTitle(), QStringLiteral("Spostare 1 nota nel cestino?"));
    view->setSelectedIDs({kA, kC});

    // The search cleared: only its hits stay selected, and select all now takes every meeting.
    view->setSearchText({});
    EXPECT_EQ(view->selectedIDs(), (QStringList{kA, kC}));
    EXPECT_FALSE(bar->allSelected());
    bar->toggleAll();
    EXPECT_EQ(view->selectedIDs(), (QStringList{kA, kB, kC, kD}));
    // With the four meetings selected, the same call now clears the selection.
    bar->toggleAll();
    EXPECT_TRUE(view->selectedIDs().isEmpty());

    // Ids chosen under an earlier search go when select all runs under another.
    view->setChosen(kD, true);
    view->setSearchText(QStringLiteral("contratti"));
    // kD is not among the hits for "contratti", so the result is kB alone: select all replaces the
    // selection and does not add to it.
    bar->toggleAll();
    EXPECT_EQ(view->selectedIDs(), QStringList{kB});

    // A search that finds nothing: no select all, while the actions still follow the selection.
    view->setSearchText(QStringLiteral("zzzzzz"));
    EXPECT_FALSE(bar->canSelectAll());
    EXPECT_FALSE(bar->allSelected());
    EXPECT_EQ(bar->count(), 1);
    // The sheet opens because kB is still selected, although the search hides it. The second call,
    // made with an empty selection, must leave the sheet closed.
    bar->askToTrash();
    EXPECT_TRUE(view->sheets()->confirmTrashSelected());
    view->sheets()->setConfirmTrashSelected(false);
    view->setSelectedIDs({});
    bar->askToTrash();
    EXPECT_FALSE(view->sheets()->confirmTrashSelected());

    bar->finish();
    EXPECT_FALSE(view->selecting());
    EXPECT_TRUE(view->selectedIDs().isEmpty());
}

TEST_F(SelectionBarTest, WithoutMeetingsThereIsNothingToSelect)
{
    EXPECT_FALSE(sidebar->hasMeetings());
    EXPECT_FALSE(bar->canSelectAll());
}

TEST_F(SelectionBarTest, MovingTheSelectionWritesEachMeetingWithOneReload)
{
    library();
    // A meta file that holds only the project goes once the project does.
    writeFile(metaPath(kB), R"({"folder":"Acme"})");
    reload();
    // The spy is created after the reloads of the set-up, so it counts just what the move causes.
    QSignalSpy reloads(store.get(), &MeetingStore::meetingsReloaded);

    // The third id belongs to no meeting. It must not stop the other two from moving, nor cause a
    // second reload.
    select({kA, kB, QStringLiteral("2020-01-01_00-00-00")});
    bar->moveSelected(QStringLiteral("Beta"));
    EXPECT_EQ(reloads.count(), 1);
    store->waitForWrites(); // the files follow on the store's write thread
    EXPECT_EQ(projectOf(kA), QStringLiteral("Beta"));
    EXPECT_EQ(projectOf(kB), QStringLiteral("Beta"));
    // kC was in Beta from the start and is not selected; kD, also not selected, must stay without
    // a project.
    EXPECT_EQ(projectOf(kC), QStringLiteral("Beta"));
    EXPECT_EQ(projectOf(kD), std::nullopt);
    EXPECT_FALSE(view->selecting());
    EXPECT_TRUE(view->selectedIDs().isEmpty());

    reloads.clear();
    select({kB, kC});
    // An empty name takes the meetings out of their project.
    bar->moveSelected({});
    EXPECT_EQ(reloads.count(), 1);
    store->waitForWrites();
    EXPECT_EQ(projectOf(kB), std::nullopt);
    EXPECT_EQ(projectOf(kC), std::nullopt);
    // The file of kB held nothing but the project, so it is removed. The file of kC also has a
    // title and stays, without the "folder" key.
    EXPECT_FALSE(QFile::exists(metaPath(kB)));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(metaPath(kC))).object(), meta(QStringLiteral("Piano marketing")));
    EXPECT_EQ(projectOf(kA), QStringLiteral("Beta"));
}

TEST_F(SelectionBarTest, ExportWritesOneMarkdownFilePerMeetingWithNotesOrTranscript)
{
    // "Parola " has 7 characters, so 30 repeats without the last space make 209, far beyond what a
    // file name may take from a title.
    const QString longTitle = QStringLiteral("Parola ").repeated(30).trimmed();
    meeting(kA, meta(QStringLiteral("Budget")), "# Budget\nnote\n");
    meeting(kB, meta(QStringLiteral("budget")), "# budget\naltre note\n");
    // kC gets no notes, just the transcript written below, so the export has to fall back on that
    // text.
    meeting(kC, meta(QStringLiteral("Q2/Q3: ") + longTitle));
    writeFile(root + u'/' + kC + QStringLiteral("/transcript.txt"), "[00:01] solo trascrizione");
    meeting(kD, meta(QStringLiteral("Vuota")));
    reload();
    const QString out = tempPath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(out));
    // An earlier export of the same name is replaced.
    writeFile(out + u'/' + kA + QStringLiteral(" Budget.md"), "vecchio");

    select({kA, kB, kC, kD});
    const SelectionBarModel::ExportCounts counts = bar->exportSelected(out);
    // Four are selected and three written. kD has neither notes nor transcript: it is passed over
    // and does not count as failed.
    EXPECT_EQ(counts.written, 3);
    EXPECT_EQ(counts.failed, 0);
    const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(u'|').toStdString();
    EXPECT_EQ(readFile(out + u'/' + kA + QStringLiteral(" Budget.md")), "# Budget\nnote\n");
    // The ids differ, so the names do too: no number is added.
    EXPECT_EQ(readFile(out + u'/' + kB + QStringLiteral(" budget.md")), "# budget\naltre note\n");
    // File names begin with the meeting's id, so sorting by name puts kC last, at index 2.
    const QString third = files.at(2);
    // The slash and the colon are dropped, not replaced: "Q2/Q3: Parola" becomes "Q2Q3 Parola".
    EXPECT_TRUE(third.startsWith(kC + QStringLiteral(" Q2Q3 Parola"))) << third.toStdString();
    EXPECT_FALSE(third.contains(u':'));
    // The parts are the id (19), a space (1), at most 60 characters of title and ".md" (3), so 83
    // at most.
    EXPECT_LE(third.size(), kC.size() + 1 + 60 + 3);
    EXPECT_EQ(readFile(out + u'/' + third), "[00:01] solo trascrizione");
    // Still in selection mode: only the panel's result ends it.
    EXPECT_TRUE(view->selecting());
}

TEST_F(SelectionBarTest, NamesRepeatedWithinOneExportGetANumber)
{
    // Folder names that differ only in case give names that do.
    meeting(QStringLiteral("Alfa"), meta(QStringLiteral("Nota")), "uno");
    meeting(QStringLiteral("alfa"), meta(QStringLiteral("Nota")), "due");
    meeting(QStringLiteral("ALFA"), meta(QStringLiteral("Nota")), "tre");
    reload();
    const QString out = tempPath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(out));
    select({QStringLiteral("Alfa"), QStringLiteral("alfa"), QStringLiteral("ALFA")});
    EXPECT_EQ(bar->exportSelected(out).written, 3);
    // The test does not fix which of the three gets which number, so the names are compared in
    // lower case. After sorting, "(2)" and "(3)" come before the plain name, because a space sorts
    // before a dot.
    QStringList names = QDir(out).entryList(QDir::Files);
    for (QString &name : names)
        name = name.toLower();
    names.sort();
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("alfa nota (2).md"),
            QStringLiteral("alfa nota (3).md"),
            QStringLiteral("alfa nota.md")}));
}

TEST_F(SelectionBarTest, AFailedWriteGivesThePartialTextAndTheFolderIsShown)
{
    meeting(kA, meta(QStringLiteral("Nota")), "uno");
    meeting(kB, meta(QStringLiteral("Seconda")), "due");
    reload();
    const QString out = tempPath(QStringLiteral("export"));
    // A folder where the file goes: that write fails, the meeting counts as failed.
    ASSERT_TRUE(QDir().mkpath(out + u'/' + kA + QStringLiteral(" Nota.md")));
    select({kA, kB});
    const QString body = bar->exportTo(QUrl::fromLocalFile(out));
    // One written and one failed gives the partial text. The folder is still shown and the mode
    // still ends, since a note did reach the disk.
    EXPECT_EQ(body, SelectionBarModel::failureBody({.written = 1, .failed = 1}));
    EXPECT_TRUE(body.startsWith(QStringLiteral("Alcune note non sono state scritte")));
    EXPECT_EQ(revealer->shown, QStringList{out});
    EXPECT_FALSE(view->selecting());
    EXPECT_EQ(readFile(out + u'/' + kB + QStringLiteral(" Seconda.md")), "due");
    // With nothing written, the general failure text of SaveTarget is used; with nothing failed,
    // the text is empty, which callers read as success.
    EXPECT_EQ(SelectionBarModel::failureBody({.written = 0, .failed = 2}), SaveTarget::failureBody());
    EXPECT_TRUE(SelectionBarModel::failureBody({.written = 2, .failed = 0}).isEmpty());
    // What was written, and where.
    EXPECT_EQ(bar->exportResult(), SelectionBarModel::resultText(1, out));
    EXPECT_TRUE(bar->exportResult().endsWith(SaveTarget::shownPath(out) + u'.'));
}

TEST_F(SelectionBarTest, AFolderThatIsNotThereIsToldApartFromAFullDisk)
{
    meeting(kA, meta(QStringLiteral("Nota")), "uno");
    meeting(kB, meta(QStringLiteral("Seconda")), "due");
    reload();
    select({kA, kB});
    // This folder is never created. The export must name it in its message, leave no result text
    // and reveal nothing.
    const QString gone = tempPath(QStringLiteral("gone"));
    EXPECT_EQ(bar->exportTo(QUrl::fromLocalFile(gone)),
        QStringLiteral("La cartella %1 non esiste: scegline un'altra e riprova.").arg(SaveTarget::shownPath(gone)));
    EXPECT_TRUE(bar->exportResult().isEmpty());
    EXPECT_TRUE(revealer->shown.isEmpty());

    const QString out = tempPath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The selection is set again so that the second export does not depend on what the failed one
    // left behind.
    select({kA, kB});
    EXPECT_TRUE(bar->exportTo(QUrl::fromLocalFile(out)).isEmpty());
    EXPECT_EQ(bar->exportResult(), QStringLiteral("2 note esportate in %1.").arg(SaveTarget::shownPath(out)));
    EXPECT_EQ(bar->exportResult(), SelectionBarModel::resultText(2, out));
}

TEST_F(SelectionBarTest, AnExportOfNothingOrACancelledPanelShowsNothing)
{
    meeting(kA, meta(QStringLiteral("Vuota")));
    meeting(kB, meta(QStringLiteral("Anche")));
    reload();
    select({kA, kB});
    // The panel cancelled: mode and selection stay.
    EXPECT_TRUE(bar->exportTo(QUrl()).isEmpty());
    EXPECT_TRUE(view->selecting());
    EXPECT_EQ(view->selectedIDs(), (QStringList{kA, kB}));

    const QString out = tempPath(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(out));
    // Neither meeting has text to export, so nothing is written and nothing fails. There is no
    // message and no folder to show, yet the mode ends, unlike after a cancel.
    EXPECT_TRUE(bar->exportTo(QUrl::fromLocalFile(out)).isEmpty());
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_TRUE(revealer->shown.isEmpty());
    EXPECT_FALSE(view->selecting());
}

TEST_F(SelectionBarTest, TrashingTheSelectionMovesEveryMeetingWithOneReloadAndLeavesTheOpenPage)
{
    library();
    // The open meeting is among those to be trashed, so the page must go back to the default
    // selection afterwards.
    view->routing()->openMeeting(kB);
    QSignalSpy reloads(store.get(), &MeetingStore::meetingsReloaded);
    select({kA, kB, QStringLiteral("2020-01-01_00-00-00")});
    // Stands for the open confirmation; trashSelected() has to close it as well as do the work.
    view->sheets()->setConfirmTrashSelected(true);
    bar->trashSelected();
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_FALSE(view->sheets()->confirmTrashSelected());
    EXPECT_FALSE(view->selecting());
    EXPECT_EQ(view->routing()->sel(), Selection());
    QStringList left;
    for (const Meeting &m : store->meetings())
        left.append(m.id);
    // Both lists come newest first, and the unknown id appears in neither of them.
    EXPECT_EQ(left, (QStringList{kD, kC}));
    QStringList trashed;
    for (const Meeting &m : store->trashedMeetings())
        trashed.append(m.id);
    EXPECT_EQ(trashed, (QStringList{kB, kA}));
}

} // namespace
