/*
 * Drives the sidebar's row model against a real meeting store and checks the rows, roles and
 * signals it gives. The usual path is the same throughout: a test writes meetings and projects
 * through the fixture, changes them in the store, on disk or in the view, lets the model catch up
 * with `settle()` or `waitUntil()`, then reads rows by key. Several tests compare the result with
 * a second model built from nothing on the same view, so an update by small steps must end where a
 * full build does. Mirrors and signal spies check the way there as well: which rows were inserted,
 * removed or changed, and that the model was not reset. Reading before the model has settled would
 * see the rows from before the change.
 */
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/store/LibraryFolders.h"
#include "tests/ui/ModelMirror.h"
#include "tests/ui/window/SidebarFixture.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace {

using Role = SidebarModel::Role;

// The "folder" key is left out for an empty project rather than written empty, so the object of a
// meeting outside any project has a title and nothing else.
QJsonObject meta(const QString &title, const QString &project = {})
{
    QJsonObject object{{QStringLiteral("title"), title}};
    if (!project.isEmpty())
        object.insert(QStringLiteral("folder"), project);
    return object;
}

// The day is padded to two digits, so `day(3)` gives "2026-03-03_10-00-00". The string serves both
// as the meeting's folder name and as its id, and the tests count on it meaning ten o'clock of
// that day. It is meant for 1 to 31.
QString day(int n)
{
    return QStringLiteral("2026-03-%1_10-00-00").arg(n, 2, 10, QLatin1Char('0'));
}

// A few rows a thread: every build below makes its meetings' rows side by side.
class SidebarModelTest : public SidebarFixture
{
protected:
    // The limit is lowered before the fixture is set up, so anything the fixture builds already
    // runs under it. The setter hands back the value it replaces, which is kept for `TearDown`.
    void SetUp() override
    {
        m_rowsPerThread = SidebarModel::setRowsPerThreadForTests(2);
        SidebarFixture::SetUp();
    }
    // Undoes `SetUp` in reverse: the fixture goes first, still under the small limit, and then the
    // old limit returns. The setting is static, so leaving it at 2 would carry over to whatever
    // test runs next in the process.
    void TearDown() override
    {
        SidebarFixture::TearDown();
        SidebarModel::setRowsPerThreadForTests(m_rowsPerThread);
    }

private:
    // The limit that was in force before the test, as returned by the setter.
    qsizetype m_rowsPerThread = 0;
};

// The keys of `rows`, with each meeting row's project after it.
QStringList keysOf(const QList<SidebarRow> &rows)
{
    // A meeting outside any project ends in a bare "@", as in "meeting:b@", so a row placed under
    // the wrong project fails the comparison even when its position is right.
    QStringList keys;
    for (const SidebarRow &row : rows)
        keys.append(row.kind == SidebarRow::Kind::meeting ? row.key + u'@' + row.project : row.key);
    return keys;
}

// A worker's build side by side, two rows a thread, gives the rows of one thread's build: each
// meeting under its project in the store's order, the first of a repeated id only, a project
// listed twice once, with its meetings, and the places known only while no id repeats. So does
// the worker's way of showing the rows before the places: an id repeated out of sight shows
// the rows a second time, without it.
TEST_F(SidebarModelTest, ABuildSideBySideListsWhatOneThreadWould)
{
    // The meetings share one date, so the expected order can come only from their order in the
    // list. The id and the project are the parts that differ from one to the next, with a title
    // made from the id.
    const auto at = [](QAnyStringView id, QAnyStringView project = {}) {
        Meeting meeting;
        meeting.id = id.toString();
        meeting.title = QStringLiteral("Riunione ") + id.toString();
        meeting.date = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        if (!project.isEmpty())
            meeting.folderName = project.toString();
        return meeting;
    };
    // Every third meeting is loose and the others go by the remainder of four: m0 and m3 have no
    // project, m1 is in P1, m2 in P2, m4 in P0. That leaves 14 loose meetings and 26 in projects.
    QList<Meeting> many;
    for (int i = 0; i < 40; ++i)
        many.append(at(QStringLiteral("m%1").arg(i), i % 3 == 0 ? QString() : QStringLiteral("P%1").arg(i % 4)));
    // The two repeats fall on either side of the original. The new m30 stands at index 7, before
    // the old one, so the place that counts becomes P1 although the original is loose. The second
    // m2 comes last, after the one in P2, and must change nothing.
    QList<Meeting> manyRepeated = many;
    manyRepeated.insert(7, at(QStringLiteral("m30"), QStringLiteral("P1")));
    manyRepeated.append(at(QStringLiteral("m2")));
    const struct {
        const char *what;
        QList<Meeting> meetings;
        QStringList projects;
        QStringList keys; // empty: only compared with one thread's build
        // Whether the build is to give placements at all; it must give none when an id repeats,
        // even if the repeat is hidden.
        bool placed;
        QList<bool> expanded = {}; // by project; empty: all
        int shows = 1; // how many times the worker shows rows
    } cases[] = {
        {"distinct ids, a gone project's meeting loose",
            {at("a", "Alpha"), at("b"), at("c", "Beta"), at("d", "Alpha"), at("e", "Gone")},
            {QStringLiteral("Alpha"), QStringLiteral("Beta")},
            {QStringLiteral("meeting:a@Alpha"),
                QStringLiteral("meeting:d@Alpha"),
                QStringLiteral("meeting:c@Beta"),
                QStringLiteral("root"),
                QStringLiteral("meeting:b@"),
                QStringLiteral("meeting:e@")},
            true},
        {"a repeated id: its first place only",
            {at("a", "Alpha"), at("b"), at("a"), at("c", "Alpha"), at("b", "Alpha")},
            {QStringLiteral("Alpha")},
            {QStringLiteral("meeting:a@Alpha"),
                QStringLiteral("meeting:c@Alpha"),
                QStringLiteral("root"),
                QStringLiteral("meeting:b@")},
            false},
        {"a repeated id first met under a collapsed project",
            {at("a", "Alpha"), at("b", "Beta"), at("a", "Beta")},
            {QStringLiteral("Alpha"), QStringLiteral("Beta")},
            {QStringLiteral("meeting:b@Beta"), QStringLiteral("root"), QStringLiteral("hint")},
            false,
            {false, true},
            2},
        {"a project listed twice",
            {at("a", "Alpha"), at("b", "Beta"), at("c", "Alpha")},
            {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Alpha")},
            {QStringLiteral("meeting:a@Alpha"),
                QStringLiteral("meeting:c@Alpha"),
                QStringLiteral("meeting:b@Beta"),
                QStringLiteral("root"),
                QStringLiteral("hint")},
            true},
        {"forty meetings in four projects",
            many,
            {QStringLiteral("P0"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")},
            {},
            true},
        {"forty meetings, two ids repeated",
            manyRepeated,
            {QStringLiteral("P3"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P0")},
            {},
            false},
    };
    // Each case is built three times: side by side, in the worker's way, and on one thread as the
    // reference. The hand-written keys then check the reference itself, since three equal builds
    // could all be wrong in the same way.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const SidebarModel::NavigationForTests sideBySide
            = SidebarModel::navigationForTests(c.meetings, c.projects, false, c.expanded);
        // The third argument asks for the worker's way, in which the rows may be shown before the
        // placements are known; `shown` counts how often that happened.
        const SidebarModel::NavigationForTests worker
            = SidebarModel::navigationForTests(c.meetings, c.projects, true, c.expanded);
        // A limit of 1048576 rows a thread is far above the 42 meetings of the largest case, so
        // this build is not split.
        const qsizetype before = SidebarModel::setRowsPerThreadForTests(1 << 20);
        const SidebarModel::NavigationForTests alone
            = SidebarModel::navigationForTests(c.meetings, c.projects, false, c.expanded);
        // Put back at once, so that the next case's first two builds are split again.
        SidebarModel::setRowsPerThreadForTests(before);
        EXPECT_EQ(sideBySide.rows, alone.rows);
        EXPECT_EQ(sideBySide.placements, alone.placements);
        EXPECT_EQ(worker.rows, alone.rows);
        EXPECT_EQ(worker.placements, alone.placements);
        EXPECT_EQ(worker.shown, c.shows);
        // Asserted rather than expected, because the loop at the end of the case dereferences the
        // placements whenever they are said to be known.
        ASSERT_EQ(sideBySide.placements.has_value(), c.placed);
        QStringList keys = keysOf(sideBySide.rows);
        // Section, project and divider rows are dropped to keep the expected lists short. "root"
        // and "hint" stay, since they show where the loose meetings begin and whether there are
        // none.
        keys.removeIf([](const QString &key) {
            return key.startsWith(QLatin1String("section:")) || key.startsWith(QLatin1String("project:"))
                || key == QLatin1String("divider");
        });
        if (!c.keys.isEmpty()) {
            EXPECT_EQ(keys, c.keys);
        }
        int meetingRows = 0;
        for (const SidebarRow &row : sideBySide.rows)
            meetingRows += row.kind == SidebarRow::Kind::meeting ? 1 : 0;
        // The set folds repeated ids together: the last case has 42 meetings but 40 ids, so 40
        // rows are right.
        QSet<QString> ids;
        for (const Meeting &meeting : c.meetings)
            ids.insert(meeting.id);
        // The count holds only when every project is open. Under a collapsed one a meeting has no
        // row, as with `a` in the third case.
        if (c.expanded.isEmpty()) {
            EXPECT_EQ(meetingRows, ids.size());
        }
        if (c.placed) {
            // The placement must name the project whose rows the meeting is among, which is not
            // always the one it carries: `e` says "Gone", but that project is not listed, so both
            // its row and its placement have an empty project.
            for (const SidebarRow &row : sideBySide.rows)
                if (row.kind == SidebarRow::Kind::meeting) {
                    EXPECT_EQ(sideBySide.placements->value(row.meetingID), row.project) << row.key.toStdString();
                }
        }
    }
}

TEST_F(SidebarModelTest, SectionsComeFirstWithTheirCountsAndTargets)
{
    // This one note feeds three badges: two open actions of three, three different owners, and one
    // decision.
    meeting(day(1),
        meta(QStringLiteral("Budget"), {}),
        "# Budget\n\n## Azioni\n- [ ] **Anna** – mandare il verbale\n- [x] **Bruno** – chiamare il fornitore\n"
        "- [ ] **Carla** – rivedere il contratto\n\n## Decisioni\n- Si parte a maggio\n");
    // The published keys in the metadata are what puts this second meeting among the shared ones,
    // for a count of 1.
    QJsonObject published = meta(QStringLiteral("Pubblicata"));
    published.insert(QStringLiteral("publishedURL"), QStringLiteral("https://share.example/p#k"));
    published.insert(QStringLiteral("publishedId"), QStringLiteral("p"));
    meeting(day(2), published);
    const std::optional<QString> notebook = LibraryFolders::taccuinoDir();
    const std::optional<QString> trash = LibraryFolders::trashDir();
    // Both folders are optional values, so this has to hold before they are dereferenced below.
    ASSERT_TRUE(notebook && trash);
    makeMeetingFolder(*notebook, day(3));
    makeMeetingFolder(*notebook, day(4));
    makeMeetingFolder(*trash, day(5));
    reload();
    // A reload of the library does not bring the decisions in; without this separate call their
    // badge would still be 0.
    store->reloadDecisions();
    settle();
    // The notebook and the trash are counted off the main thread, after the reload.
    ASSERT_TRUE(waitUntil([&] {
        return role(QStringLiteral("section:taccuino"), Role::CountRole).toInt() == 2
            && role(QStringLiteral("section:trash"), Role::CountRole).toInt() == 1;
    }));

    // What one section row must show, and the selection that activating it must lead to.
    struct Section {
        const char *key;
        const char *title;
        int count;
        Selection target;
    };
    // Listed in the order of the rows, so an index here is also a row number in the model. A count
    // of 0 also fits a row that gives no count, since an empty variant converts to 0.
    const QList<Section> sections = {
        {"section:home", "Home", 0, Selection::section(Selection::Kind::home)},
        {"section:askAll", "Chiedi a Norvane", 0, Selection::section(Selection::Kind::askAll)},
        {"section:taccuino", "Taccuino", 2, Selection::section(Selection::Kind::taccuino)},
        {"section:actions", "Azioni", 2, Selection::section(Selection::Kind::actions)}, // the ticked one not
        {"section:decisions", "Decisioni", 1, Selection::section(Selection::Kind::decisions)},
        {"section:people", "Persone", 3, Selection::section(Selection::Kind::people)},
        {"section:shared", "Condivise", 1, Selection::section(Selection::Kind::shared)},
        {"section:analytics", "Andamento", 0, Selection::section(Selection::Kind::analytics)},
        {"section:trash", "Cestino", 1, Selection::section(Selection::Kind::trash)},
    };
    // Nine sections and the divider make ten rows; fewer would put the `at()` calls below out of
    // range.
    ASSERT_GE(sidebar->rowCount(), 10);
    for (int i = 0; i < sections.size(); ++i) {
        const Section &s = sections.at(i);
        SCOPED_TRACE(s.key);
        EXPECT_EQ(sidebar->rows().at(i).key, QString::fromLatin1(s.key));
        EXPECT_EQ(role(QString::fromLatin1(s.key), Role::TitleRole).toString(), QString::fromUtf8(s.title));
        EXPECT_EQ(role(QString::fromLatin1(s.key), Role::CountRole).toInt(), s.count);
        EXPECT_EQ(role(QString::fromLatin1(s.key), Role::FirstRole).toBool(), i == 0);
        // Activation goes by row number. Its effect is read twice, from the window's routing and
        // from the row's own selected state, so the two cannot drift apart unnoticed.
        sidebar->navigation()->activate(i);
        EXPECT_EQ(view->routing()->sel(), s.target);
        EXPECT_TRUE(role(QString::fromLatin1(s.key), Role::SelectedRole).toBool());
    }
    EXPECT_EQ(sidebar->rows().at(9).key, QStringLiteral("divider"));

    // A deleted action joins the trash count; the badge follows the store's next publication.
    const ActionItem open = *std::find_if(store->actions().cbegin(), store->actions().cend(), [](const ActionItem &a) {
        return !a.done;
    });
    ASSERT_TRUE(store->deleteAction(open).has_value());
    settle();
    // One meeting folder and the deleted action make 2 in the trash, while the open actions drop
    // from 2 to 1.
    EXPECT_EQ(role(QStringLiteral("section:trash"), Role::CountRole).toInt(), 2);
    EXPECT_EQ(role(QStringLiteral("section:actions"), Role::CountRole).toInt(), 1);
}

// Each badge follows the edits of what it counts, made through the store or on disk: a tick
// moves the open actions alone, an owner given or taken the people, a web copy the shared.
TEST_F(SidebarModelTest, BadgesFollowEachEditOfWhatTheyCount)
{
    // Two open actions but a single owner, hence the starting badges of 2, 1 and 0.
    meeting(day(1), meta(QStringLiteral("Budget")), "## Azioni\n- [ ] **Anna** – Uno\n- [ ] Due\n");
    // The folder's path is kept because the "published" step writes the metadata there directly.
    const QString plan = meeting(day(2), meta(QStringLiteral("Piano")));
    reload();
    // The item is looked up by the end of its text each time a step runs, so a step works on the
    // action as the earlier steps left it. A miss is reported with `ADD_FAILURE`, as the `ASSERT`
    // macros can only return from a function without a result.
    const auto action = [&](const QString &text) {
        for (const ActionItem &item : store->actions())
            if (item.text.endsWith(text))
                return item;
        ADD_FAILURE() << text.toStdString();
        return ActionItem();
    };
    // The one edit made on disk rather than through the store, so it takes a reload of its own to
    // be noticed.
    const auto publish = [&] {
        QJsonObject object = meta(QStringLiteral("Piano"));
        object.insert(QStringLiteral("publishedURL"), QStringLiteral("https://share.example/p#k"));
        object.insert(QStringLiteral("publishedId"), QStringLiteral("p"));
        ASSERT_TRUE(MeetingStore::writeMeta(plan, object));
        store->reload();
    };
    // An edit and the three badges expected once it has been followed.
    struct Step {
        const char *what;
        std::function<void()> edit;
        int actions;
        int people;
        int shared;
    };
    // The steps build on each other. Anna still counts as a person after her action is ticked, so
    // people stays at 1 while the open actions fall to 1. Bruno raises people to 2 and leaves
    // again with the owner, and the web copy from "published" is still counted in the last step.
    const QList<Step> steps = {
        {"as read", [] {}, 2, 1, 0},
        {"tick", [&] { ASSERT_TRUE(store->toggleAction(action(QStringLiteral("Uno")))); }, 1, 1, 0},
        {"owner given",
            [&] { ASSERT_TRUE(store->setOwner(action(QStringLiteral("Due")), QStringLiteral("Bruno"))); },
            1,
            2,
            0},
        {"owner taken", [&] { ASSERT_TRUE(store->setOwner(action(QStringLiteral("Due")), std::nullopt)); }, 1, 1, 0},
        {"published", publish, 1, 1, 1},
        {"untick", [&] { ASSERT_TRUE(store->toggleAction(action(QStringLiteral("Uno")))); }, 2, 1, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.edit();
        settle();
        EXPECT_EQ(role(QStringLiteral("section:actions"), Role::CountRole).toInt(), step.actions);
        EXPECT_EQ(role(QStringLiteral("section:people"), Role::CountRole).toInt(), step.people);
        EXPECT_EQ(role(QStringLiteral("section:shared"), Role::CountRole).toInt(), step.shared);
    }
}

TEST_F(SidebarModelTest, ProjectTreeFlattensAndShowsFiveOfManyProjects)
{
    // A number of projects, whether the full list is asked for, and the headers and button that
    // follow.
    struct Case {
        int projects;
        bool showAll;
        int headers;
        QString more; // the button's label; empty: no button
    };
    // Six projects are still listed whole. From seven on, the collapsed list shows five and the
    // button counts the rest: 7 - 5 = 2 and 9 - 5 = 4. Asking for all of seven shows seven headers
    // and turns the button into the one that collapses the list.
    const QList<Case> cases = {
        {0, false, 0, {}},
        {6, false, 6, {}},
        {7, false, 5, QStringLiteral("Mostra altre (2)")},
        {7, true, 7, QStringLiteral("Mostra meno")},
        {9, false, 5, QStringLiteral("Mostra altre (4)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.projects);
        // Projects of the previous case would add to this one's count, so each case starts with
        // none.
        while (!store->folders().isEmpty()) {
            const QString first = store->folders().constFirst(); // a copy: the call replaces the list
            (void)store->deleteFolder(first);
        }
        QStringList names;
        for (int i = 0; i < c.projects; ++i)
            names.append(QStringLiteral("P%1").arg(i));
        projects(names);
        view->setShowAllFolders(c.showAll);
        reload();
        int headers = 0;
        for (const SidebarRow &row : sidebar->rows())
            headers += row.kind == SidebarRow::Kind::project ? 1 : 0;
        EXPECT_EQ(headers, c.headers);
        // `rowOf` gives a negative number for a key that has no row, which is how the missing
        // button is recognised.
        EXPECT_EQ(sidebar->rowOf(QStringLiteral("more")) >= 0, !c.more.isEmpty());
        if (!c.more.isEmpty()) {
            EXPECT_EQ(role(QStringLiteral("more"), Role::TitleRole).toString(), c.more);
            EXPECT_EQ(role(QStringLiteral("more"), Role::SymbolRole).toString(),
                c.showAll ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
        }
    }

    // Expanded projects list their meetings in the store's order (newest first), an empty
    // one says "vuota", a collapsed one shows its header only, loose meetings follow "Registrazioni".
    // A meeting in the sixth project is not listed while the list is collapsed.
    meeting(day(1), meta(QStringLiteral("Uno"), QStringLiteral("P0")));
    // The last case left nine projects, P0 to P8, so a collapsed list stops at P4.
    meeting(day(2), meta(QStringLiteral("Due"), QStringLiteral("P0")));
    meeting(day(3), meta(QStringLiteral("Tre"), QStringLiteral("P1")));
    meeting(day(4), meta(QStringLiteral("Quattro")));
    meeting(day(5), meta(QStringLiteral("Cinque"), QStringLiteral("P6")));
    view->setShowAllFolders(false);
    // P0 is open with meetings, P2 is open and empty, and P6 is open but past the first five. P1
    // has a meeting and stays collapsed.
    view->setExpandedFolders({QStringLiteral("P0"), QStringLiteral("P2"), QStringLiteral("P6")});
    reload();
    // This opens a meeting that has no row at the moment. Being selected does not bring it into
    // the list, as the tree below shows.
    view->routing()->openMeeting(day(5));
    EXPECT_EQ(tree(),
        QStringList({QStringLiteral("project:P0"),
            QStringLiteral("meeting:") + day(2),
            QStringLiteral("meeting:") + day(1),
            QStringLiteral("project:P1"),
            QStringLiteral("project:P2"),
            QStringLiteral("empty:P2"),
            QStringLiteral("project:P3"),
            QStringLiteral("project:P4"),
            QStringLiteral("more"),
            QStringLiteral("root"),
            QStringLiteral("meeting:") + day(4)}));
    // A header counts its meetings whether it is open or not: collapsed P1 still says 1.
    EXPECT_EQ(role(QStringLiteral("project:P0"), Role::CountRole).toInt(), 2);
    EXPECT_EQ(role(QStringLiteral("project:P1"), Role::CountRole).toInt(), 1);
    EXPECT_EQ(role(QStringLiteral("project:P2"), Role::CountRole).toInt(), 0);
    EXPECT_EQ(role(QStringLiteral("empty:P2"), Role::TitleRole).toString(), QStringLiteral("vuota"));
    // The expected text comes from the store's own formatter, so the test checks which date is
    // shown and not how it is spelled.
    EXPECT_EQ(role(QStringLiteral("meeting:") + day(2), Role::DateTextRole).toString(),
        MeetingStore::dateFormatter(QDateTime(QDate(2026, 3, 2), QTime(10, 0))));

    // With the full list P6 appears, already open, and its meeting turns out to be selected from
    // before.
    sidebar->navigation()->toggleShowAll();
    EXPECT_GE(sidebar->rowOf(QStringLiteral("meeting:") + day(5)), 0);
    EXPECT_TRUE(role(QStringLiteral("meeting:") + day(5), Role::SelectedRole).toBool());
}

TEST_F(SidebarModelTest, HintsUnderRegistrazioniSayWhyNothingIsThere)
{
    // Before the library has been read the list is empty and says so only as loading.
    settle();
    // No reload has been made yet, so the model must not claim the library is empty: it cannot
    // know that until the first read.
    EXPECT_TRUE(sidebar->libraryLoading());
    EXPECT_FALSE(role(QStringLiteral("hint"), Role::LibraryEmptyRole).toBool());
    EXPECT_EQ(role(QStringLiteral("hint"), Role::TitleRole).toString(),
        QStringLiteral("Caricamento delle registrazioni…"));
    // Both spies are attached before the reload, since the end of loading is announced during it.
    QSignalSpy loading(sidebar.get(), &SidebarModel::loadingChanged);
    QSignalSpy hintChanged(sidebar.get(), &QAbstractItemModel::dataChanged);

    reload();
    EXPECT_FALSE(sidebar->libraryLoading());
    // Exactly one change, from loading to loaded. The hint row was there before and remains; its
    // new text arrives as changed data.
    EXPECT_EQ(loading.size(), 1);
    EXPECT_FALSE(hintChanged.isEmpty());
    EXPECT_EQ(tree(), QStringList({QStringLiteral("root"), QStringLiteral("hint")}));
    EXPECT_TRUE(role(QStringLiteral("hint"), Role::LibraryEmptyRole).toBool());
    EXPECT_EQ(role(QStringLiteral("hint"), Role::TitleRole).toString(),
        QStringLiteral("Nessuna nota, per ora. Gli incontri che registri finiscono qui."));

    // The only meeting goes into a project, so nothing is listed under "Registrazioni" although
    // the library is no longer empty. The hint has to tell these two cases apart.
    projects({QStringLiteral("Acme")});
    meeting(day(1), meta(QStringLiteral("Uno"), QStringLiteral("Acme")));
    reload();
    EXPECT_FALSE(role(QStringLiteral("hint"), Role::LibraryEmptyRole).toBool());
    EXPECT_EQ(role(QStringLiteral("hint"), Role::TitleRole).toString(),
        QStringLiteral("Trascina qui una nota per toglierla da un progetto."));
}

TEST_F(SidebarModelTest, AReloadMovesAndUpdatesRowsWithoutAReset)
{
    projects({QStringLiteral("Acme"), QStringLiteral("Beta")});
    // The returned paths let the test rewrite each meeting's metadata later, as another program
    // could.
    const QString moved = meeting(day(1), meta(QStringLiteral("Uno"), QStringLiteral("Acme")));
    const QString edited = meeting(day(2), meta(QStringLiteral("Due"), QStringLiteral("Beta")));
    meeting(day(3), meta(QStringLiteral("Tre")));
    // With every project open each meeting has a row, so any effect of the edits on the rows is
    // visible.
    view->setExpandedFolders(store->folders());
    reload();

    // Attached after the first fill, so the signals counted are those of the edits alone.
    QSignalSpy resets(sidebar.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(sidebar.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(sidebar.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(sidebar.get(), &QAbstractItemModel::dataChanged);
    // The folder stays the same and only the title differs, which must cost one changed row and
    // nothing else.
    writeFile(edited + QStringLiteral("/meta.json"), R"({"title":"Due, rivista","folder":"Beta"})");
    reload();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count() + removed.count(), 0);
    // One signal in all means no other row was reported as changed. It is asserted because the
    // next line reads the first entry.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), sidebar->rowOf(QStringLiteral("meeting:") + day(2)));
    EXPECT_EQ(role(QStringLiteral("meeting:") + day(2), Role::TitleRole).toString(), QStringLiteral("Due, rivista"));

    // A meeting that changes project is taken out and put back under it (never a row move, on
    // which Qt's delegate model can crash); "vuota" takes its old place.
    QSignalSpy moves(sidebar.get(), &QAbstractItemModel::rowsMoved);
    // The spy has been counting since before the title edit, so the earlier total is needed to see
    // that this reload inserted something.
    const qsizetype insertedBefore = inserted.count();
    writeFile(moved + QStringLiteral("/meta.json"), R"({"title":"Uno","folder":"Beta"})");
    reload();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 0);
    EXPECT_GT(inserted.count(), insertedBefore);
    // Beta lists the 2nd before the 1st, as the newer meeting goes first. Acme has lost its only
    // meeting and shows its empty row.
    EXPECT_EQ(tree(),
        QStringList({QStringLiteral("project:Acme"),
            QStringLiteral("empty:Acme"),
            QStringLiteral("project:Beta"),
            QStringLiteral("meeting:") + day(2),
            QStringLiteral("meeting:") + day(1),
            QStringLiteral("root"),
            QStringLiteral("meeting:") + day(3)}));
}

// A reload that only edits meetings touches their rows where they show, and the badges; one
// that adds, removes, reorders or moves meetings between projects moves rows instead. Either
// way the rows end as a fresh build holds them, the model is never reset, and a view that
// follows only the signals holds the same keys, titles and counts.
TEST_F(SidebarModelTest, AReloadThatEditsMeetingsMatchesAFreshBuild)
{
    // Eight projects, three more than a collapsed list shows, so some edits below fall on meetings
    // without a row.
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names.append(QStringLiteral("P%1").arg(i));
    projects(names);
    QStringList folders;
    // The first eight meetings go one to a project, `day(1)` in P0 up to `day(8)` in P7, and the
    // 9th and 10th stay outside. The path of `day(n)` is therefore at index n - 1.
    for (int i = 1; i <= 10; ++i)
        folders.append(
            meeting(day(i), meta(QStringLiteral("Incontro %1").arg(i), i <= 8 ? names.at(i - 1) : QString())));
    view->setExpandedFolders(store->folders());
    reload();
    sidebar->navigation()->toggleExpanded(
        QStringLiteral("P1")); // day(2) hides under it; P5..P7 are past the first five
    settle();

    // Looks the meeting up when an edit runs and returns a copy, so each edit starts from the
    // meeting as the earlier cases left it.
    const auto stored = [this](int n) {
        for (const Meeting &m : store->meetings())
            if (m.id == day(n))
                return m;
        ADD_FAILURE() << "no meeting " << n;
        return Meeting();
    };
    // The whole metadata file is replaced, so whatever is not repeated is lost. Leaving "folder"
    // out is how a case moves a meeting out of its project.
    const auto retitle = [this, &folders](int n, const QByteArray &meta) {
        writeFile(folders.at(n - 1) + QStringLiteral("/meta.json"), meta);
        store->reload();
    };
    // With no minute given this is the time in the ids. `at(4, 1)` is one minute after `day(4)`,
    // still between the 3rd and the 5th, while `at(20)` is later than every meeting so far.
    const auto at = [](int n, int minute = 0) { return QDateTime(QDate(2026, 3, n), QTime(10, minute)); };

    struct Case {
        const char *what;
        std::function<void()> edit;
        // True demands that no row is inserted, removed or moved. False asks nothing about it; the
        // rows must still match a fresh build.
        bool inPlace;
    };
    // The cases share one library and run in order, so each begins where the one before ended. The
    // 3rd, for instance, is first dated to the 20th and then moved to P0, and the 2nd leaves P1
    // only after being retitled there.
    const QList<Case> cases = {
        {"retitled in an open project", [&] { retitle(1, R"({"title":"Uno bis","folder":"P0"})"); }, true},
        {"retitled under a collapsed project", [&] { retitle(2, R"({"title":"Due bis","folder":"P1"})"); }, true},
        {"retitled in a project past the first five",
            [&] { retitle(7, R"({"title":"Sette bis","folder":"P6"})"); },
            true},
        {"published outside any project",
            [&] {
                // No folder is given because this meeting had none; naming one would turn the case
                // into a move.
                retitle(9,
                    R"({"title":"Nove","publishedId":"X","publishedKey":"K","publishedURL":"https://share.example/X"})");
            },
            true},
        {"dated a minute later, still between its neighbours",
            [&] { EXPECT_TRUE(store->setDate(stored(4), at(4, 1))); },
            true},
        {"two meetings retitled before the sidebar follows",
            [&] {
                // Nothing settles between the two renames, so the sidebar has to take in both at
                // once and still touch only their rows.
                EXPECT_TRUE(store->rename(stored(5), QStringLiteral("Cinque bis")));
                EXPECT_TRUE(store->rename(stored(6), QStringLiteral("Sei bis")));
            },
            true},
        {"dated past the newest", [&] { EXPECT_TRUE(store->setDate(stored(3), at(20))); }, false},
        {"moved to another project", [&] { retitle(3, R"({"title":"Tre bis","folder":"P0"})"); }, false},
        {"moved out of a collapsed project", [&] { retitle(2, R"({"title":"Due ter"})"); }, false},
        {"retitled and moved in one reload",
            [&] {
                // The 1st keeps its project and changes its title, while the 8th goes from P7 to
                // P0. One reload brings both, so the edit of a row and the move must work
                // together.
                writeFile(folders.at(0) + QStringLiteral("/meta.json"), R"({"title":"Uno ter","folder":"P0"})");
                writeFile(folders.at(7) + QStringLiteral("/meta.json"), R"({"title":"Otto bis","folder":"P0"})");
                store->reload();
            },
            false},
        {"a new meeting",
            [&] {
                // The new meeting goes into P4, the last project within the first five.
                meeting(day(11), meta(QStringLiteral("Undici"), QStringLiteral("P4")));
                store->reload();
            },
            false},
        {"a meeting gone from the disk",
            [&] {
                EXPECT_TRUE(QDir(folders.at(9)).removeRecursively());
                store->reload();
            },
            false},
        {"moved to the trash", [&] { EXPECT_TRUE(store->trash(stored(6))); }, false},
        {"back from the trash",
            [&] {
                const QList<Meeting> trashed = store->trashedMeetings();
                // Only the 6th was trashed, by the case before, so a single entry is expected and
                // `first()` has something to return.
                ASSERT_EQ(trashed.size(), 1);
                EXPECT_TRUE(store->restore(trashed.first()));
            },
            false},
        {"a project renamed",
            [&] { EXPECT_TRUE(store->renameFolder(QStringLiteral("P0"), QStringLiteral("Zero"))); },
            false},
        {"retitled while searching",
            [&] {
                // The index is waited for on both sides of the rename: first so the search has its
                // hits, then so the new title has been indexed before the models are compared.
                view->setSearchText(QStringLiteral("incontro"));
                MeetingIndex::shared().waitForIdle();
                EXPECT_TRUE(store->rename(stored(4), QStringLiteral("Incontro quattro")));
                MeetingIndex::shared().waitForIdle();
            },
            false},
        {"the search cleared", [&] { view->setSearchText(QString()); }, false},
        {"retitled once the search is cleared",
            [&] { EXPECT_TRUE(store->rename(stored(4), QStringLiteral("Quattro"))); },
            true},
    };
    // The mirrors live through all the cases and are not filled again between them. A signal that
    // was missing or carried a wrong position would therefore still show in the cases that follow.
    const ModelMirror keys(sidebar.get(), int(Role::RowKeyRole));
    const ModelMirror titles(sidebar.get(), int(Role::TitleRole));
    const ModelMirror counts(sidebar.get(), int(Role::CountRole));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New spies for each case, so the counts belong to that case's edit alone.
        QSignalSpy resets(sidebar.get(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(sidebar.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(sidebar.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(sidebar.get(), &QAbstractItemModel::rowsMoved);
        c.edit();
        settle();
        // Built on the same view, so it sees the same store, open projects and search as the
        // sidebar under test.
        SidebarModel fresh;
        fresh.setView(view.get());
        // While searching, both wait for the hits of the index.
        EXPECT_TRUE(waitUntil([&] { return sidebar->rows() == fresh.rows(); }));
        EXPECT_EQ(resets.count(), 0);
        if (c.inPlace) {
            EXPECT_EQ(inserted.count() + removed.count() + moved.count(), 0);
        }
        // Repeats the comparison that was waited for, because this form prints both lists on a
        // mismatch and ends the test before later cases build on wrong rows.
        ASSERT_EQ(sidebar->rows(), fresh.rows());
        for (const ModelMirror *mirror : {&keys, &titles, &counts})
            ASSERT_EQ(mirror->rows(), mirror->actual());
    }
    // Only the 9th was ever published. The two titles are those given last to the 1st and the 4th
    // in the sequence above.
    EXPECT_EQ(role(QStringLiteral("section:shared"), Role::CountRole).toInt(), 1);
    EXPECT_EQ(role(QStringLiteral("meeting:") + day(1), Role::TitleRole).toString(), QStringLiteral("Uno ter"));
    EXPECT_EQ(role(QStringLiteral("meeting:") + day(4), Role::TitleRole).toString(), QStringLiteral("Quattro"));
}

// A meeting trashed or restored takes out or puts in its own row only, among its neighbours in
// the store's order, with its project's count, "vuota" and the hint under "Registrazioni"
// following; the rows end as a fresh build holds them, and a view that follows the signals
// holds the same keys and counts.
TEST_F(SidebarModelTest, TrashAndRestoreMoveOnlyTheRowsAroundTheMeeting)
{
    projects({QStringLiteral("Acme"), QStringLiteral("Beta")});
    meeting(day(1), meta(QStringLiteral("Uno"), QStringLiteral("Acme")));
    meeting(day(3), meta(QStringLiteral("Tre"), QStringLiteral("Acme")));
    meeting(day(5), meta(QStringLiteral("Cinque"), QStringLiteral("Beta")));
    meeting(day(2), meta(QStringLiteral("Due")));
    meeting(day(4), meta(QStringLiteral("Quattro")));
    // Beta stays collapsed, so `day(5)` never gets a row of its own and shows only in Beta's
    // count.
    view->setExpandedFolders({QStringLiteral("Acme")});
    reload();

    // The store's list is searched again for every day, since each removal changes it. A failed
    // `ASSERT` leaves this lambda only; the test itself goes on to the comparisons.
    const auto trash = [this](std::initializer_list<int> days) {
        for (const int n : days) {
            const auto found
                = std::ranges::find_if(store->meetings(), [n](const Meeting &m) { return m.id == day(n); });
            ASSERT_NE(found, store->meetings().cend()) << n;
            EXPECT_TRUE(store->trash(*found)) << n;
        }
    };
    // The trashed meetings are read into a local list each time round, so `found` stays valid
    // while the restore changes the store.
    const auto restore = [this](std::initializer_list<int> days) {
        for (const int n : days) {
            const QList<Meeting> trashed = store->trashedMeetings();
            const auto found = std::ranges::find_if(trashed, [n](const Meeting &m) { return m.id == day(n); });
            ASSERT_NE(found, trashed.cend()) << n;
            EXPECT_TRUE(store->restore(*found)) << n;
        }
    };
    // A change and the whole tree expected after it, sections left out.
    struct Case {
        const char *what;
        std::function<void()> change;
        QStringList tree;
    };
    const QString m = QStringLiteral("meeting:");
    const QString acme = QStringLiteral("project:Acme");
    const QString beta = QStringLiteral("project:Beta");
    const QString vuota = QStringLiteral("empty:Acme");
    const QString loose = QStringLiteral("root");
    const QString hint = QStringLiteral("hint");
    // Each case starts from the tree of the one before. The first four empty the library step by
    // step, the next three bring back all but the 5th, and the last trades the 4th for the 5th,
    // which goes under collapsed Beta and adds no row.
    const QList<Case> cases = {
        {"out of a collapsed project",
            [&] { trash({5}); },
            {acme, m + day(3), m + day(1), beta, loose, m + day(4), m + day(2)}},
        {"one of two out of an open project",
            [&] { trash({3}); },
            {acme, m + day(1), beta, loose, m + day(4), m + day(2)}},
        {"the last out of an open project", [&] { trash({1}); }, {acme, vuota, beta, loose, m + day(4), m + day(2)}},
        {"the last two outside any project, before the sidebar follows",
            [&] {
                trash({2, 4});
            },
            {acme, vuota, beta, loose, hint}},
        {"back outside any project, the newer first",
            [&] {
                restore({4, 2});
            },
            {acme, vuota, beta, loose, m + day(4), m + day(2)}},
        {"back into an empty open project",
            [&] { restore({1}); },
            {acme, m + day(1), beta, loose, m + day(4), m + day(2)}},
        {"back above an older meeting of its project",
            [&] { restore({3}); },
            {acme, m + day(3), m + day(1), beta, loose, m + day(4), m + day(2)}},
        {"one out and one back before the sidebar follows",
            [&] {
                trash({4});
                restore({5});
            },
            {acme, m + day(3), m + day(1), beta, loose, m + day(2)}},
    };
    // Kept for the whole sequence, so a wrong signal in one case remains visible in the next ones.
    const ModelMirror keyMirror(sidebar.get(), int(Role::RowKeyRole));
    const ModelMirror countMirror(sidebar.get(), int(Role::CountRole));
    QSignalSpy resets(sidebar.get(), &QAbstractItemModel::modelReset);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // These count signals, and a signal may cover several neighbouring rows, which is why the
        // check below is an upper limit and not an exact number.
        QSignalSpy inserted(sidebar.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(sidebar.get(), &QAbstractItemModel::rowsRemoved);
        c.change();
        settle();
        EXPECT_EQ(tree(), c.tree);
        SidebarModel fresh;
        fresh.setView(view.get());
        ASSERT_EQ(sidebar->rows(), fresh.rows());
        // The lookup by key has to follow every insertion and removal. The last row is the telling
        // one, as anything added or taken out above it shifts its position.
        EXPECT_EQ(sidebar->rowOf(sidebar->rows().last().key), sidebar->rowCount() - 1);
        // At most the meetings moved and one "vuota" or hint row each way.
        EXPECT_LE(inserted.count() + removed.count(), 4);
        for (const ModelMirror *mirror : {&keyMirror, &countMirror})
            ASSERT_EQ(mirror->rows(), mirror->actual());
    }
    EXPECT_EQ(resets.count(), 0);
    // Left by the last case: the 5th is back in Beta and the 4th is the one meeting in the trash.
    EXPECT_EQ(role(QStringLiteral("project:Beta"), Role::CountRole).toInt(), 1);
    EXPECT_EQ(role(QStringLiteral("section:trash"), Role::CountRole).toInt(), 1);

    // Every meeting gone: the hint says the library is empty.
    trash({1, 2, 3, 5});
    settle();
    // Acme is still open and so shows its empty row, while collapsed Beta shows nothing under its
    // header.
    EXPECT_EQ(tree(), QStringList({acme, vuota, beta, loose, hint}));
    EXPECT_TRUE(role(QStringLiteral("hint"), Role::LibraryEmptyRole).toBool());
    SidebarModel fresh;
    fresh.setView(view.get());
    EXPECT_EQ(sidebar->rows(), fresh.rows());
    EXPECT_EQ(resets.count(), 0);
}

// Whatever sequence of changes reaches the model, its rows end as a model built afresh would
// hold them: the same keys in the same order and the same contents. So too when the rows are
// built on the worker, as a large library's are, and changes come while one is being built.
TEST_F(SidebarModelTest, RowsAfterAnySequenceOfChangesEqualAFreshBuild)
{
    // Nine projects, enough for the button that shows all of them to matter.
    QStringList names;
    for (int i = 0; i < 9; ++i)
        names.append(QStringLiteral("Progetto %1").arg(i));
    projects(names);
    // Every fourth meeting is loose, seven in all. The others are spread by the remainder of nine:
    // the 1st goes to "Progetto 1", the 9th to "Progetto 0".
    for (int i = 1; i <= 28; ++i)
        meeting(day(i), meta(QStringLiteral("Incontro %1").arg(i), i % 4 ? names.at(i % 9) : QString()));
    reload();

    // The second round goes on with the store and the view as the first one left them; only the
    // place where the rows are built changes.
    for (const bool offThread : {false, true}) {
        SCOPED_TRACE(offThread ? "built on the worker" : "built here");
        // A threshold of 0 sends even this small library to the worker. The other value keeps a
        // list of this size from going there.
        sidebar->buildOffThreadFrom(offThread ? 0 : SidebarModel::wholeReplacement);
        sidebar->refresh();
        // The seed is fixed, so a failure at a given step can be met again by running the test
        // again. Each round starts from the same seed.
        QRandomGenerator random(20260317);
        for (int step = 0; step < 120; ++step) {
            // The id may belong to a meeting that an earlier step put in the trash, so some
            // changes are asked for a meeting no longer listed.
            const QString id = day(1 + int(random.bounded(28)));
            const QString project = names.at(int(random.bounded(9)));
            switch (random.bounded(9)) {
            case 0:
                // Two times in three the meeting goes to some project, perhaps the one it is
                // already in; otherwise it is taken out of its project.
                sidebar->commands()->moveMeeting(id,
                    random.bounded(3) ? store->folders().value(int(random.bounded(9))) : QString());
                break;
            case 1:
                (void)store->reorderFolder(project, store->folders().value(int(random.bounded(9))));
                break;
            case 2:
                sidebar->navigation()->toggleExpanded(project);
                break;
            case 3:
                sidebar->navigation()->toggleShowAll();
                break;
            case 4:
                (void)store->moveFolder(project, random.bounded(2) == 0);
                break;
            case 5:
                // One time in four a search is set, otherwise it is cleared, so the changes reach
                // the model both in the list and among search results.
                view->setSearchText(random.bounded(4) == 0 ? QStringLiteral("incontro") : QString());
                break;
            case 6:
                (void)store->setFolderColor(project,
                    random.bounded(2) ? std::optional<QString>(QStringLiteral("verde")) : std::nullopt);
                break;
            case 7:
                for (const Meeting &listed : store->meetings())
                    if (listed.id == id) {
                        (void)store->trash(listed);
                        // Leaving the loop here is needed: trashing changes the list being walked,
                        // and another step of the loop would use an iterator into the old one.
                        break;
                    }
                break;
            case 8:
                if (const QList<Meeting> trashed = store->trashedMeetings(); !trashed.isEmpty())
                    (void)store->restore(trashed.at(int(random.bounded(int(trashed.size())))));
                break;
            }
            // The index settles first, so both models search the same index; the hits of a search
            // come a moment later.
            MeetingIndex::shared().waitForIdle();
            settle();
            // The new model is given no threshold of its own, so in the second round rows from the
            // worker are compared with rows built in the default way.
            SidebarModel fresh;
            fresh.setView(view.get());
            EXPECT_TRUE(waitUntil([&] { return !sidebar->building() && sidebar->rows() == fresh.rows(); }))
                << "step " << step;
            // The wait above only says whether the rows became equal; this prints how they differ
            // and stops at the first bad step.
            ASSERT_EQ(sidebar->rows(), fresh.rows()) << "step " << step;
            EXPECT_EQ(sidebar->rowOf(sidebar->rows().last().key), sidebar->rowCount() - 1) << "step " << step;
        }
    }
}

// A count that moves while a large library's list is built on the worker (the decisions read, an
// action ticked) is not lost: the list lands with the counts of then, not those its build
// started from.
TEST_F(SidebarModelTest, CountsThatMoveWhileTheListIsBuiltShowWhenItLands)
{
    // Two open actions and one decision, so each move below has a badge to change.
    meeting(day(1),
        meta(QStringLiteral("Budget")),
        "# Budget\n\n## Azioni\n- [ ] **Anna** – mandare il verbale\n- [ ] **Bruno** – chiamare il fornitore\n"
        "\n## Decisioni\n- Si parte a maggio\n");
    meeting(day(2), meta(QStringLiteral("Verifica")));
    reload();
    // Confirms the starting point: the reload has not read the decisions, so a later 1 can only
    // come from the move.
    ASSERT_EQ(role(QStringLiteral("section:decisions"), Role::CountRole).toInt(), 0);
    // From here on even two meetings are built on the worker, which gives the test a build to
    // interrupt.
    sidebar->buildOffThreadFrom(0);

    // The second move runs on the result of the first, so the decisions are still expected to be 1
    // after the tick.
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"decisions read", [&] { store->reloadDecisions(); }},
        {"an action ticked", [&] { ASSERT_TRUE(store->toggleAction(store->actions().first())); }},
    };
    for (const auto &[name, move] : moves) {
        SCOPED_TRACE(name);
        sidebar->refresh();
        // Checked straight after the refresh, before anything is settled. If no build were under
        // way, the move below would be an ordinary update and prove nothing.
        ASSERT_TRUE(sidebar->building());
        move();
        // Settling is part of the condition, so pending work is handled on each try until the
        // build has landed.
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return !sidebar->building();
        }));
        // Compared with the store's own count, which is 2 after the first move and 1 after the
        // tick. Counts taken when the build began would give 2 both times.
        EXPECT_EQ(role(QStringLiteral("section:actions"), Role::CountRole).toInt(), store->openActionCount());
        EXPECT_EQ(role(QStringLiteral("section:decisions"), Role::CountRole).toInt(), 1);
        SidebarModel fresh;
        fresh.setView(view.get());
        EXPECT_EQ(sidebar->rows(), fresh.rows());
    }
}

TEST_F(SidebarModelTest, RowStateFollowsTheWindowsPointerAndDragFields)
{
    projects({QStringLiteral("Acme"), QStringLiteral("Beta")});
    meeting(day(1), meta(QStringLiteral("Uno")));
    reload();
    const QString a = QStringLiteral("project:Acme");
    const QString b = QStringLiteral("project:Beta");

    // The two fields the window sets during a drag, and what each of the two project rows must
    // then show.
    struct Case {
        const char *what;
        QString dropTarget;
        QString dragging;
        bool aTarget, aMark, bTarget, bMark;
    };
    // An empty `dragging` means that what hovers is not a project, so the whole row lights up as
    // the target. A dragged project gets an insertion mark instead, and neither appears when it is
    // over itself. Beta's row is never the target here, so it stays plain even while it is the one
    // dragged.
    const QList<Case> cases = {
        {"nothing", {}, {}, false, false, false, false},
        {"a meeting over Acme", QStringLiteral("Acme"), {}, true, false, false, false},
        {"Beta over Acme", QStringLiteral("Acme"), QStringLiteral("Beta"), false, true, false, false},
        {"Acme over itself", QStringLiteral("Acme"), QStringLiteral("Acme"), false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing is reloaded or settled between setting the fields and reading the roles, so the
        // rows must answer from the view's present state.
        view->setDropTargetFolder(c.dropTarget);
        view->setDraggingFolder(c.dragging);
        EXPECT_EQ(role(a, Role::DropTargetRole).toBool(), c.aTarget);
        EXPECT_EQ(role(a, Role::InsertionMarkRole).toBool(), c.aMark);
        EXPECT_EQ(role(b, Role::DropTargetRole).toBool(), c.bTarget);
        EXPECT_EQ(role(b, Role::InsertionMarkRole).toBool(), c.bMark);
    }
}

} // namespace

namespace {

// Over a long navigation list the search replaces the rows whole and, when it ends with nothing
// changed, brings the list back as it was; with a change meanwhile it builds it again. Either way
// the rows end as a model built afresh holds them.
TEST_F(SidebarModelTest, ALongListIsReplacedWholeBySearchingAndComesBackAfter)
{
    const QDateTime first(QDate(2020, 1, 1), QTime(9, 0));
    QStringList ids;
    // Fifty meetings more than the limit, so the list stays above it whatever its value. The ids
    // are an hour apart, starting at "2020-01-01_09-00-00", so each is different and the first is
    // the oldest.
    for (int i = 0; i < int(SidebarModel::wholeReplacement) + 50; ++i) {
        const QString id = first.addSecs(qint64(i) * 3600).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        ids.append(id);
        QJsonObject data;
        // One meeting in 500 is about the budget, in its title and in its note: numbers 0, 500,
        // 1000, 1500 and 2000. These are the five hits the searches below wait for.
        data.insert(QStringLiteral("title"),
            i % 500 == 0 ? QStringLiteral("Budget %1").arg(i) : QStringLiteral("Incontro %1").arg(i));
        meeting(id,
            data,
            i % 500 == 0 ? QByteArray("# Budget\nIl budget del mese\n") : QByteArray("# Incontro\nNiente\n"));
    }
    reload();
    MeetingIndex::shared().waitForIdle();
    // A list this long is built on the worker.
    ASSERT_TRUE(waitUntil([&] { return !sidebar->building(); }));
    // Waits for the new model's own build as well, since a list this long does not come at once.
    // If the rows never agree, it returns them as they are and the caller's comparison fails.
    const auto fresh = [&] {
        SidebarModel model;
        model.setView(view.get());
        waitUntil([&] { return !model.building() && model.rows() == sidebar->rows(); });
        return model.rows();
    };
    // A copy of the full list, to compare with what comes back after the search.
    const QList<SidebarRow> navigation = sidebar->rows();
    // Makes sure the test is about a long list: a shorter one would not be replaced whole.
    ASSERT_GT(navigation.size(), SidebarModel::wholeReplacement);
    QSignalSpy resets(sidebar.get(), &QAbstractItemModel::modelReset);

    view->setSearchText(QStringLiteral("budget"));
    // Five hits and one more row. The hits come a little after the text is set, so the count has
    // to be waited for.
    ASSERT_TRUE(waitUntil([&] { return sidebar->rowCount() == 1 + 5; })) << sidebar->rowCount();
    // A single reset, in contrast to the short lists of the other tests, which are changed row by
    // row.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(sidebar->rows(), fresh());

    // Nothing changed: the same list comes back.
    view->setSearchText({});
    // Read without any waiting: the kept list must be back by the time the text is cleared, which
    // a new build on the worker would not manage.
    EXPECT_EQ(sidebar->rows(), navigation);
    // The oldest meeting is the last row, as newer ones come first. Finding it there shows that
    // the lookup by key came back together with the rows.
    EXPECT_EQ(sidebar->rowOf(QStringLiteral("meeting:") + ids.first()), navigation.size() - 1);
    EXPECT_EQ(sidebar->rows(), fresh());

    // A meeting retitled while searching: the list is built again with it.
    view->setSearchText(QStringLiteral("budget"));
    ASSERT_TRUE(waitUntil([&] { return sidebar->rowCount() == 1 + 5; }));
    // Copied out of the store's list before the rename changes it. This is the newest meeting and
    // not one of the hits, so the search results give no sign of the change.
    const Meeting last = *std::find_if(store->meetings().cbegin(), store->meetings().cend(), [&](const Meeting &m) {
        return m.id == ids.last();
    });
    ASSERT_TRUE(store->rename(last, QStringLiteral("Rinominato")).has_value());
    // The rename has to reach the index and the sidebar while the search is still on; otherwise
    // the list could not be known to be out of date when the search ends.
    MeetingIndex::shared().waitForIdle();
    settle();
    view->setSearchText({});
    // Here a wait is needed, unlike after the first search, because the list is built anew on the
    // worker.
    ASSERT_TRUE(waitUntil([&] { return !sidebar->building(); }));
    EXPECT_EQ(role(QStringLiteral("meeting:") + ids.last(), Role::TitleRole).toString(), QStringLiteral("Rinominato"));
    EXPECT_EQ(sidebar->rows(), fresh());
}

} // namespace
