/*
 * Runs the notebook page's and the trash page's view models against a store filled with note
 * folders, and checks both the rows they show and the state left in the store or on disk. The
 * fixture seeds four notebook entries and one project; tests add further folders and reload the
 * store before building a model. Rows are addressed by position, so every index depends on the
 * list as the earlier steps left it. The later tests compare a long-lived trash model with one
 * built anew from the same store, which shows whether its incremental updates drifted.
 */
#include "ui/projects/TaccuinoViewModel.h"
#include "ui/projects/TrashViewModel.h"

#include "Core/store/DeletedTodo.h"
#include "tests/ui/ModelMirror.h"
#include "tests/ui/projects/PagesFixture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

class NotebookAndTrashTest : public PagesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because entry() and store, used below, come from
        // PagesFixture. The stamps are deliberately out of date order here (1, 3, 2 and 4 March),
        // so a list in creation order would fail the sorting checks.
        PagesFixture::SetUp();
        entry(QStringLiteral("2026-03-01_10-00-00"),
            QStringLiteral("Risposta sul budget"),
            "Il budget è **chiuso**.\n");
        entry(QStringLiteral("2026-03-03_10-00-00"), QStringLiteral("Risposta sui fornitori"), "Due fornitori.\n");
        entry(QStringLiteral("2026-03-02_10-00-00"),
            QStringLiteral("Mettiti in discussione: riunione"),
            "Ho parlato troppo.\n",
            true);
        // The bytes 0xff and 0xfe cannot occur in valid UTF-8, so this note cannot be decoded. The
        // length 8 is the two bytes plus the six characters of " rotto".
        entry(QStringLiteral("2026-03-04_10-00-00"), QStringLiteral("Illeggibile"), QByteArray("\xff\xfe rotto", 8));
        ASSERT_TRUE(store->createFolder(QStringLiteral("Acme")));
        // The reload comes last so that the store takes in the entries and the project made above
        // before a test builds a model on it.
        store->reload();
    }

    // Follows cards(), which holds only what the current filter shows, so the result gives both
    // the order and the filtering.
    static QStringList titles(const TaccuinoViewModel &model)
    {
        QStringList out;
        for (const TaccuinoViewModel::Card &card : model.cards())
            out.append(card.entry.title);
        return out;
    }
    static QStringList keys(const TrashViewModel &model)
    {
        QStringList out;
        for (const TrashViewModel::Row &row : model.rows())
            out.append(row.kind + u':' + row.key);
        return out;
    }
    // Builds a record in memory without touching the store. All records share one meeting title,
    // which the subtitle checks rely on, and one deletion time, so t1 and t2 are expected in the
    // order they were set.
    DeletedTodo deleted(const QString &id, const QString &meetingID, const QString &rawLine, int line) const
    {
        DeletedTodo todo;
        todo.id = id;
        todo.meetingID = meetingID;
        todo.meetingTitle = QStringLiteral("Riunione");
        todo.file = QStringLiteral("notes.md");
        todo.rawLine = rawLine;
        todo.originalLine = line;
        todo.deletedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
        return todo;
    }
};

} // namespace

TEST_F(NotebookAndTrashTest, NotebookListsFiltersAndReturnsFromAStrandedFilter)
{
    TaccuinoViewModel model(*store);
    // In Fatal mode an inconsistent index or row signal aborts the run at the point where it
    // happens, so the tester has to exist before the model changes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Newest folder stamp first; the unreadable note gives a card without text.
    EXPECT_EQ(titles(model),
        (QStringList{QStringLiteral("Illeggibile"),
            QStringLiteral("Risposta sui fornitori"),
            QStringLiteral("Mettiti in discussione: riunione"),
            QStringLiteral("Risposta sul budget")}));
    // QString treats null and empty as equal, so this holds for either.
    EXPECT_EQ(model.cards()[0].text, QString());
    EXPECT_EQ(model.cards()[3].text, QStringLiteral("Il budget è **chiuso**.\n"));
    EXPECT_EQ(model.cards()[3].fileName, QStringLiteral("Risposta sul budget"));
    // The expected text goes through the store's own formatter, so the check is that the stamp
    // 2026-03-01_10-00-00 was read as that day and hour, whatever the display format.
    EXPECT_EQ(model.cards()[3].dateText, MeetingStore::dateFormatter(QDateTime(QDate(2026, 3, 1), QTime(10, 0))));
    EXPECT_TRUE(model.hasSelfReviews());
    EXPECT_FALSE(model.empty());
    EXPECT_EQ(model.filterLabel(), QStringLiteral("Tutto"));
    EXPECT_FALSE(model.filterActive());
    EXPECT_EQ(model.filterLabels(),
        (QStringList{QStringLiteral("Tutto"), QStringLiteral("Note"), QStringLiteral("Mettiti in discussione")}));

    model.setShowFilterPicker(true);
    // The number is a position in filterLabels(): 0 shows all, 1 the plain notes, 2 the
    // self-reviews. Choosing one also closes the picker.
    model.chooseFilter(2);
    EXPECT_FALSE(model.showFilterPicker());
    EXPECT_TRUE(model.filterActive());
    EXPECT_EQ(titles(model), QStringList{QStringLiteral("Mettiti in discussione: riunione")});
    EXPECT_TRUE(model.cards()[0].entry.isDebrief);
    model.chooseFilter(1);
    // Four entries less the one self-review; the unreadable note still counts as a plain note.
    EXPECT_EQ(titles(model).size(), 3);
    EXPECT_FALSE(titles(model).contains(QStringLiteral("Mettiti in discussione: riunione")));

    // The last self-review goes to the trash while only self-reviews show: the pill goes with
    // it, so the list comes back whole instead of staying blank.
    model.chooseFilter(2);
    // Row 0 is counted in the filtered list, where the self-review stands alone; unfiltered, row 0
    // would be the unreadable note.
    model.moveToTrash(0);
    // One move gives 1, although the filter was chosen three times: picking a filter does not add
    // to this number.
    EXPECT_EQ(model.refresh(), 1);
    EXPECT_FALSE(model.hasSelfReviews());
    EXPECT_EQ(model.filter(), TaccuinoFilter::all);
    EXPECT_EQ(titles(model).size(), 3);
}

TEST_F(NotebookAndTrashTest, MovesOutOfTheNotebookAndBackFromTheTrash)
{
    TaccuinoViewModel notebook(*store);
    EXPECT_EQ(notebook.projects(), QStringList{QStringLiteral("Acme")});
    // Into a project, into the library, to the trash.
    notebook.moveToProject(1, QStringLiteral("Acme")); // "Risposta sui fornitori"
    // Positions shift after each move. The budget note began at 3, but the move above took out row
    // 1, so it now stands at 2.
    notebook.moveToArchive(2); // "Risposta sul budget"
    EXPECT_EQ(notebook.refresh(), 2);
    EXPECT_EQ(titles(notebook),
        (QStringList{QStringLiteral("Illeggibile"), QStringLiteral("Mettiti in discussione: riunione")}));
    // The meetings are copied out of the loop, and the optionals tell "not found" apart from a
    // meeting with empty fields.
    std::optional<Meeting> moved;
    std::optional<Meeting> archived;
    for (const Meeting &m : store->meetings()) {
        if (m.id == QStringLiteral("2026-03-03_10-00-00"))
            moved = m;
        if (m.id == QStringLiteral("2026-03-01_10-00-00"))
            archived = m;
    }
    // Stops here if either is absent, since the lines below dereference both.
    ASSERT_TRUE(moved && archived);
    EXPECT_EQ(moved->folderName, QStringLiteral("Acme"));
    // An archived note has no folder name at all: that is how the library differs from a project
    // such as "Acme".
    EXPECT_FALSE(archived->folderName);

    notebook.moveToTrash(1); // the self-review
    TrashViewModel trash(*store);
    QAbstractItemModelTester tester(&trash, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With notes only there is no header row, so the note itself is row 0 and can be restored by
    // that number.
    ASSERT_EQ(keys(trash), QStringList{QStringLiteral("note:2026-03-02_10-00-00")});
    trash.restore(0);
    EXPECT_TRUE(trash.empty());
    EXPECT_EQ(trash.refresh(), 1);
    // Back in the notebook (its page built anew), still a self-review, in its place by its
    // folder's stamp.
    TaccuinoViewModel again(*store);
    EXPECT_EQ(titles(again),
        (QStringList{QStringLiteral("Illeggibile"), QStringLiteral("Mettiti in discussione: riunione")}));
    EXPECT_TRUE(again.cards()[1].entry.isDebrief);
    EXPECT_TRUE(again.hasSelfReviews());
}

// A meeting of the library back from the trash: the store publishes its row while it still
// reads the id it was given, and the page refills its list on that signal.
TEST_F(NotebookAndTrashTest, RestoresALibraryMeetingWithItsActions)
{
    folder({},
        QStringLiteral("2026-02-10_09-00-00"),
        QStringLiteral("Riunione con Anna"),
        "# Riunione con Anna\n\n## Azioni\n- [ ] **Anna** – inviare l'offerta\n");
    store->reload();
    // Fixes the starting point: one action in the whole store, so the empty list after trashing
    // and the single action after restoring can only concern this meeting.
    ASSERT_EQ(store->actions().size(), 1);
    std::optional<Meeting> meeting;
    for (const Meeting &m : store->meetings()) {
        if (m.id == QStringLiteral("2026-02-10_09-00-00"))
            meeting = m;
    }
    ASSERT_TRUE(meeting);
    ASSERT_TRUE(store->trash(*meeting));
    EXPECT_TRUE(store->actions().isEmpty());

    TrashViewModel trash(*store);
    QAbstractItemModelTester tester(&trash, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(keys(trash), QStringList{QStringLiteral("note:2026-02-10_09-00-00")});
    trash.restore(0);
    EXPECT_TRUE(trash.empty());
    // The folder is back directly under the root under its old name, which is also the id that its
    // action must carry again.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/2026-02-10_09-00-00/notes.md")));
    ASSERT_EQ(store->actions().size(), 1);
    EXPECT_EQ(store->actions().first().meetingID, QStringLiteral("2026-02-10_09-00-00"));
}

TEST_F(NotebookAndTrashTest, TrashListsConfirmsAndEmpties)
{
    folder(QStringLiteral("_Cestino"), QStringLiteral("2026-02-01_09-00-00"), QStringLiteral("Vecchia riunione"));
    folder(QStringLiteral("_Cestino"),
        QStringLiteral("2026-02-05_09-00-00"),
        QStringLiteral("Mettiti in discussione"),
        "Autocritica\n",
        {{QStringLiteral("taccuino"), true}, {QStringLiteral("debrief"), true}});
    const QString source = folder({},
        QStringLiteral("2026-02-10_09-00-00"),
        QStringLiteral("Riunione"),
        "# Riunione\n\n## Azioni\n- [ ] Tenere\n");
    store->reload();
    // Both records point at the meeting created above, whose notes.md is still in the library, so
    // a restored action has a file to return to.
    store->setDeletedTodos({deleted(QStringLiteral("t1"),
                                QStringLiteral("2026-02-10_09-00-00"),
                                QStringLiteral("- [ ] **Anna** – inviare offerta"),
                                3),
        deleted(QStringLiteral("t2"),
            QStringLiteral("2026-02-10_09-00-00"),
            QStringLiteral("- [ ] **Urgente** da fare"),
            4)});

    TrashViewModel trash(*store);
    QAbstractItemModelTester tester(&trash, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Headers only when both kinds show; notes newest first by their own date.
    EXPECT_EQ(keys(trash),
        (QStringList{QStringLiteral("header:#notes"),
            QStringLiteral("note:2026-02-05_09-00-00"),
            QStringLiteral("note:2026-02-01_09-00-00"),
            QStringLiteral("header:#todos"),
            QStringLiteral("todo:t1"),
            QStringLiteral("todo:t2")}));
    EXPECT_EQ(trash.rows()[0].title, QStringLiteral("Note eliminate"));
    EXPECT_EQ(trash.rows()[4].title, QStringLiteral("inviare offerta"));
    // The owner is not lost: it stands before the meeting the action came from.
    EXPECT_EQ(trash.rows()[4].subtitle, QStringLiteral("Anna · Riunione"));
    EXPECT_EQ(trash.rows()[5].subtitle, QStringLiteral("Riunione"));

    // "Elimina per sempre" only asks; "Annulla" keeps the note and clears the question.
    trash.askPurge(2);
    EXPECT_TRUE(trash.hasNoteToPurge());
    trash.closeNoteConfirm();
    EXPECT_FALSE(trash.hasNoteToPurge());
    EXPECT_EQ(trash.notes().size(), 2);
    // Rows count the headers: 0 header, 1 and 2 notes, 3 header, 4 t1, 5 t2. So 5 is t2, and once
    // it is purged t1 still stands at 4 for the restore below.
    trash.askPurge(5);
    trash.purgeTodo();
    EXPECT_FALSE(trash.hasTodoToPurge());
    EXPECT_EQ(store->deletedTodos().size(), 1);
    EXPECT_EQ(keys(trash).last(), QStringLiteral("todo:t1"));

    // The restored action goes back into its note.
    trash.restore(4);
    EXPECT_TRUE(readFile(source + QStringLiteral("/notes.md")).contains("inviare offerta"));
    // With the last action gone only one kind is left, so both headers disappear and the notes
    // move up to rows 0 and 1.
    EXPECT_EQ(keys(trash),
        (QStringList{QStringLiteral("note:2026-02-05_09-00-00"), QStringLiteral("note:2026-02-01_09-00-00")}));

    // "Svuota": every folder goes, and the deleted actions with them.
    store->setDeletedTodos(
        {deleted(QStringLiteral("t3"), QStringLiteral("2026-02-10_09-00-00"), QStringLiteral("- [ ] altro"), 5)});
    trash.setShowEmptyConfirm(true);
    trash.emptyTrash();
    EXPECT_FALSE(trash.showEmptyConfirm());
    EXPECT_TRUE(trash.empty());
    EXPECT_TRUE(store->deletedTodos().isEmpty());
    // Looks at the disk as well as the model. Without NoDotAndDotDot the entries "." and ".."
    // would be listed and the result would never be empty.
    EXPECT_TRUE(QDir(root + QStringLiteral("/_Cestino")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(trash.rowCount(), 0);
}

// Needs no fixture, as both functions are static and work on the text of a line alone. The table
// covers an en dash, a colon and an em dash after the bold owner, and a due date that must not be
// shown.
TEST(TrashActionText, CleansTheOwnerPrefixAndTheTimes)
{
    const struct {
        const char *raw;
        const char *shown;
        const char *owner;
    } cases[] = {
        {"- [ ] **Anna** – inviare offerta", "inviare offerta", "Anna"},
        {"- [ ] **Anna, Marco**: rivedere il contratto 📅 2026-03-10", "rivedere il contratto", "Anna, Marco"},
        {"- [x] **Luca** — chiamare", "chiamare", "Luca"},
        {"- [ ] **Urgente** da fare", "Urgente da fare", ""}, // bold without a dash stays, as plain text
        {"- [ ] **Anna** –", "- [ ] **Anna** –", "Anna"}, // nothing left: the raw line
        {"testo libero *corsivo*", "testo libero corsivo", ""}, // not an action line
        // The times of the recording go, wherever they stand.
        {"- [ ] **Sara** — [0:58] mandare il preventivo [1:02].", "mandare il preventivo.", "Sara"},
    };
    for (const auto &c : cases) {
        // The raw line is added to the failure message because the loop gives each case the same
        // source line. In the last case the space before the removed [1:02] goes too, leaving
        // "preventivo." with its full stop attached.
        EXPECT_EQ(TrashViewModel::actionText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.shown)) << c.raw;
        EXPECT_EQ(TrashViewModel::actionOwner(QString::fromUtf8(c.raw)), QString::fromUtf8(c.owner)) << c.raw;
    }
}

namespace {

// The trash follows the store: after each kind of change its rows are those of a page made
// afresh, and what its signals told a view is what it holds.
TEST_F(NotebookAndTrashTest, TheTrashMatchesAFreshPageAfterEveryKindOfChange)
{
    folder(QStringLiteral("_Cestino"), QStringLiteral("2026-02-01_09-00-00"), QStringLiteral("Vecchia riunione"));
    folder({},
        QStringLiteral("2026-02-10_09-00-00"),
        QStringLiteral("Riunione"),
        "# Riunione\n\n## Azioni\n- [ ] Tenere\n");
    folder({}, QStringLiteral("2026-02-12_09-00-00"), QStringLiteral("Altra"), "# Altra\n");
    store->reload();
    TrashViewModel trash(*store);
    QAbstractItemModelTester tester(&trash, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The mirrors must be attached before the first change, as they follow the model through its
    // signals; keys and titles are tracked separately.
    ModelMirror keyed(&trash, TrashViewModel::KeyRole);
    ModelMirror titled(&trash, TrashViewModel::TitleRole);
    // Returns a copy, so the meeting handed to the store does not depend on the list being
    // altered. An unknown id gives a default Meeting.
    const auto find = [&](const QString &id) {
        for (const Meeting &m : store->meetings())
            if (m.id == id)
                return m;
        return Meeting();
    };
    // The steps build on each other and must keep this order. For example, after the first two the
    // rows are header, 12 February, 1 February, header, action, so restore(2) brings back 1
    // February. The lambdas return void because ASSERT macros need that, and a failed one leaves
    // just its lambda, not the test.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"trash", [&] { ASSERT_TRUE(store->trash(find(QStringLiteral("2026-02-12_09-00-00")))); }},
        {"a deleted action", [&] { ASSERT_TRUE(store->deleteAction(store->actions().first())); }},
        {"restore", [&] { trash.restore(2); }},
        {"another trashed", [&] { ASSERT_TRUE(store->trash(find(QStringLiteral("2026-02-10_09-00-00")))); }},
        {"purged",
            [&] {
                trash.askPurge(1);
                trash.purgeNote();
            }},
        {"emptied", [&] { trash.emptyTrash(); }},
    };
    for (const auto &[name, change] : changes) {
        // Adds the name of the step to any failure inside this pass.
        SCOPED_TRACE(name);
        change();
        TrashViewModel fresh(*store);
        EXPECT_EQ(keys(trash), keys(fresh));
        // The keys cover only kind and key; this also compares the other row contents, such as
        // title and subtitle.
        EXPECT_EQ(trash.rows(), fresh.rows());
        EXPECT_EQ(trash.empty(), fresh.empty());
        for (const ModelMirror *mirror : {&keyed, &titled})
            EXPECT_EQ(mirror->rows(), mirror->actual());
    }
}

// A big trash is read on a worker: a change made while it reads is not lost, and the rows at
// the end are those of a page made afresh, reached without a reset.
TEST_F(NotebookAndTrashTest, ATrashReadOnAWorkerKeepsTheChangesMadeMeanwhile)
{
    for (int day = 1; day <= 6; ++day)
        folder(QStringLiteral("_Cestino"),
            QStringLiteral("2026-02-0%1_09-00-00").arg(day),
            QStringLiteral("Vecchia %1").arg(day));
    for (int day = 10; day <= 14; ++day)
        folder({},
            QStringLiteral("2026-02-%1_09-00-00").arg(day),
            QStringLiteral("Riunione %1").arg(day),
            "# Riunione\n\n## Azioni\n- [ ] Tenere\n- [ ] Anche\n");
    store->reload();
    // The threshold is static, so it applies to every trash model, and it must be set before the
    // constructor, which starts the first read. At 0 even this small trash goes to the worker. The
    // old value is kept for the end.
    const qsizetype before = TrashViewModel::setOffThreadFromForTests(0);
    TrashViewModel trash(*store);
    EXPECT_TRUE(trash.busy());
    EXPECT_FALSE(trash.loaded());
    // Waits with the event loop running, so that the worker's result can be delivered to this
    // thread.
    QTRY_VERIFY(trash.loaded());
    QAbstractItemModelTester tester(&trash, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ModelMirror keyed(&trash, TrashViewModel::KeyRole);
    ModelMirror titled(&trash, TrashViewModel::TitleRole);
    // Attached after the first load, so filling the list initially is not counted, only resets
    // during the changes below.
    QSignalSpy resets(&trash, &QAbstractItemModel::modelReset);
    const auto find = [&](const QString &id) {
        for (const Meeting &m : store->meetings())
            if (m.id == id)
                return m;
        return Meeting();
    };
    const auto trashDay
        = [&](int day) { ASSERT_TRUE(store->trash(find(QStringLiteral("2026-02-%1_09-00-00").arg(day)))); };
    // Each made while the reading a trashed meeting started runs.
    const std::pair<const char *, std::function<void()>> meanwhile[] = {
        {"nothing", [] {}},
        {"a deleted action", [&] { ASSERT_TRUE(store->deleteAction(store->actions().first())); }},
        {"another trashed", [&] { trashDay(12); }},
        {"a shown note restored", [&] { trash.restore(3); }},
        {"an action deleted, then a shown one restored",
            [&] {
                // A copy of the rows from before the deletion. It supplies both the position to
                // restore and the id that must then be gone from the store.
                const QList<TrashViewModel::Row> shown = trash.rows();
                ASSERT_TRUE(store->deleteAction(store->actions().first()));
                // The position is searched for, as it depends on how many notes stand above the
                // actions.
                for (qsizetype i = 0; i < shown.size(); ++i) {
                    if (shown.at(i).kind == u"todo"_qs) {
                        trash.restore(int(i));
                        for (const DeletedTodo &todo : store->deletedTodos())
                            EXPECT_NE(todo.id, shown.at(i).key);
                        return;
                    }
                }
                // Reached only if no action row was found; without it the step would pass having
                // restored nothing.
                ADD_FAILURE() << "no deleted action shown";
            }},
        {"a shown note purged",
            [&] {
                trash.askPurge(2);
                trash.purgeNote();
            }},
        {"emptied", [&] { trash.emptyTrash(); }},
    };
    int day = 10;
    for (const auto &[name, change] : meanwhile) {
        SCOPED_TRACE(name);
        // The day rises once per pass, from 10 to 16. Days 10, 11, 13 and 14 are trashed here just
        // before the change; 12 is left to the "another trashed" step, which does it itself. Past
        // 14 no meeting is left to trash, so the last two changes run alone.
        if (day <= 14 && day != 12)
            trashDay(day);
        ++day;
        change();
        QTRY_VERIFY(!trash.busy());
        // With the highest threshold the comparison page reads on this thread and is complete once
        // constructed. The 0 is put back at once so that the next change is again read on the
        // worker.
        TrashViewModel::setOffThreadFromForTests(std::numeric_limits<qsizetype>::max());
        TrashViewModel fresh(*store);
        TrashViewModel::setOffThreadFromForTests(0);
        EXPECT_EQ(keys(trash), keys(fresh));
        EXPECT_EQ(trash.rows(), fresh.rows());
        EXPECT_EQ(trash.empty(), fresh.empty());
        // The spy is never cleared, so this covers all passes so far: rows must arrive by inserts,
        // removals and updates, since a reset would cost a view its selection and scroll position.
        EXPECT_EQ(resets.count(), 0);
        for (const ModelMirror *mirror : {&keyed, &titled})
            EXPECT_EQ(mirror->rows(), mirror->actual());
    }
    // The static value outlives this test, so it is put back for other tests in the same process.
    TrashViewModel::setOffThreadFromForTests(before);
}

} // namespace
