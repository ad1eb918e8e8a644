/*
 * Exercises the sidebar's navigation list: folding projects, stepping with the arrows and opening
 * rows by click. The tests act through sidebar->navigation() and read the outcome from the rows,
 * their roles, the routing's selection and the stored list of collapsed projects. Rows are found
 * by key, such as "project:" plus the name or "meeting:" plus the id, and -1 means the row is not
 * listed. The first test builds its own projects and meeting, while the others count on the rows
 * their fixture provides.
 */
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "tests/ui/window/SidebarFixture.h"

namespace {

using Role = SidebarModel::Role;

// Without a project the "folder" key is left out altogether, not written as an empty string.
QJsonObject meta(const QString &title, const QString &project = {})
{
    QJsonObject object{{QStringLiteral("title"), title}};
    if (!project.isEmpty())
        object.insert(QStringLiteral("folder"), project);
    return object;
}

// Pads to two digits, so day(1) gives "2026-03-01_10-00-00" and a row key can be rebuilt from the
// same number.
QString day(int n)
{
    return QStringLiteral("2026-03-%1_10-00-00").arg(n, 2, 10, QLatin1Char('0'));
}

using SidebarNavigationTest = SidebarFixture;
using SidebarNavigationLibraryTest = SidebarLibraryFixture;

TEST_F(SidebarNavigationTest, CollapsingIsRememberedForTheProjectsOfNow)
{
    projects({QStringLiteral("Acme"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    meeting(day(1), meta(QStringLiteral("Uno"), QStringLiteral("Acme")));
    // Everything is expanded first, so that the meeting under Acme has a row to lose when its
    // project collapses.
    view->setExpandedFolders(store->folders());
    reload();
    EXPECT_GE(sidebar->rowOf(QStringLiteral("meeting:") + day(1)), 0);

    sidebar->navigation()->toggleExpanded(QStringLiteral("Acme"));
    sidebar->navigation()->toggleExpanded(QStringLiteral("Gamma"));
    EXPECT_EQ(sidebar->rowOf(QStringLiteral("meeting:") + day(1)), -1);
    EXPECT_FALSE(role(QStringLiteral("project:Acme"), Role::ExpandedRole).toBool());
    // The stored list holds the collapsed projects, so Beta, still expanded, is absent from it.
    EXPECT_EQ(Defaults::shared().stringArray(SettingsKeys::collapsedFolders.name()),
        QStringList({QStringLiteral("Acme"), QStringLiteral("Gamma")}));

    // A deleted project is never written back.
    (void)store->deleteFolder(QStringLiteral("Gamma"));
    settle();
    // This toggle writes the list anew: Acme drops out as expanded and Gamma as deleted, which
    // takes [Acme, Gamma] to an empty list.
    sidebar->navigation()->toggleExpanded(QStringLiteral("Acme"));
    EXPECT_EQ(Defaults::shared().stringArray(SettingsKeys::collapsedFolders.name()), QStringList());
    EXPECT_GE(sidebar->rowOf(QStringLiteral("meeting:") + day(1)), 0);
}

// The arrows step over the rows that open nothing and stop at either end; from no row they
// start at the selected one, else at the first.
TEST_F(SidebarNavigationLibraryTest, ArrowsStepOnlyOverRowsThatOpenSomething)
{
    SidebarNavigation *nav = sidebar->navigation();
    const int acme = sidebar->rowOf(QStringLiteral("project:Acme"));
    const int inAcme = sidebar->rowOf(QStringLiteral("meeting:") + kInAcme);
    const int gamma = sidebar->rowOf(QStringLiteral("project:Gamma"));
    const int root = sidebar->rowOf(QStringLiteral("root"));
    const int last = sidebar->rowCount() - 1;
    // The cases below use row 8 as a literal, so the layout is pinned first: 9 is the divider and
    // 10 is Acme. If the fixture's rows move, the test stops here instead of failing on misleading
    // steps.
    ASSERT_EQ(sidebar->rowOf(QStringLiteral("divider")), 9);
    ASSERT_EQ(acme, 10);
    ASSERT_EQ(inAcme, 11);
    ASSERT_EQ(sidebar->rowOf(QStringLiteral("empty:Gamma")), gamma + 1);
    ASSERT_EQ(root, gamma + 2);
    ASSERT_GT(last, root);

    struct Case {
        int from;
        int by;
        int to;
    };
    // From gamma, the hint at gamma + 1 and the heading at gamma + 2 are both passed over, so one
    // step lands on gamma + 3, which is root + 1.
    const QList<Case> cases = {
        {8, +1, acme}, // over the divider
        {acme, -1, 8},
        {acme, +1, inAcme},
        {gamma, +1, root + 1}, // over "vuota" and "Registrazioni"
        {root + 1, -1, gamma},
        {0, -1, 0},
        {last, +1, last},
        {-1, +1, 0}, // Home is selected at first
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.by);
        EXPECT_EQ(nav->stepRow(c.from, c.by), c.to);
    }
    view->routing()->openMeeting(kInAcme);
    // From no row, a step lands on the selected row itself and not on the one after it: 11, not
    // 12.
    EXPECT_EQ(nav->stepRow(-1, +1), inAcme);
    // A meeting hidden under its collapsed project leaves the arrows to start at the top.
    nav->toggleExpanded(QStringLiteral("Acme"));
    EXPECT_EQ(nav->stepRow(-1, +1), 0);
}

TEST_F(SidebarNavigationLibraryTest, AClickOpensWhatItsRowShows)
{
    SidebarNavigation *nav = sidebar->navigation();
    // While selecting a click ticks and unticks and never opens.
    const int row = sidebar->rowOf(QStringLiteral("meeting:") + kLoose);
    view->setSelecting(true);
    nav->activate(row);
    EXPECT_TRUE(role(QStringLiteral("meeting:") + kLoose, Role::TickedRole).toBool());
    EXPECT_TRUE(role(QStringLiteral("meeting:") + kLoose, Role::SelectedRole).toBool());
    nav->activate(row);
    EXPECT_FALSE(role(QStringLiteral("meeting:") + kLoose, Role::TickedRole).toBool());
    // Both clicks were spent on ticking, so the selection is still the default one, the home page.
    EXPECT_EQ(view->routing()->sel(), Selection());
    view->setSelecting(false);
    nav->activate(row);
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(kLoose));

    nav->activate(sidebar->rowOf(QStringLiteral("project:Beta")));
    EXPECT_EQ(view->routing()->sel(), Selection::folder(QStringLiteral("Beta")));
    nav->activate(sidebar->rowOf(QStringLiteral("root"))); // a heading opens nothing
    EXPECT_EQ(view->routing()->sel(), Selection::folder(QStringLiteral("Beta")));
}

} // namespace
