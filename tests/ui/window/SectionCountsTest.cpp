/*
 * Checks that the title and the count follow the section on show, and that a store reload which
 * changes the count is signalled.
 */
#include "ui/window/SectionCounts.h"

#include "tests/ui/window/ContentFixture.h"

#include <QSignalSpy>

namespace {

using Kind = Selection::Kind;

class SectionCountsTest : public ContentFixture
{
};

TEST_F(SectionCountsTest, SectionsStillToComeShowTheirTitleAndCount)
{
    view->routing()->openProject(QStringLiteral("Acme"));
    EXPECT_EQ(view->routing()->sectionTitle(), QStringLiteral("Acme"));
    EXPECT_EQ(view->counts()->sectionCount(), 1);
    view->routing()->openSection(Kind::shared);
    EXPECT_EQ(view->routing()->sectionTitle(), QStringLiteral("Condivise"));
    EXPECT_EQ(view->counts()->sectionCount(), 0);
    writeFile(root + QStringLiteral("/2026-03-01_09-00-00/meta.json"),
        R"({"title":"Debrief","publishedURL":"https://x.example/p#k"})");
    // The spy starts after the file is written and before the reload, so the one signal it counts
    // is the change from 0 to 1.
    QSignalSpy counted(view->counts(), &SectionCounts::sectionCountChanged);
    MeetingStore::shared().reload();
    EXPECT_EQ(view->counts()->sectionCount(), 1);
    EXPECT_EQ(counted.count(), 1);
}

} // namespace
