#include "tests/ui/window/SidebarFixture.h"

#include <QThreadPool>

#include <algorithm>

namespace {

using Role = SidebarModel::Role;

QJsonObject meta(const QString &title)
{
    return QJsonObject{{QStringLiteral("title"), title}};
}

QString day(int n)
{
    return QStringLiteral("2026-03-%1_10-00-00").arg(n, 2, 10, QLatin1Char('0'));
}

using SidebarSearchTest = SidebarFixture;

TEST_F(SidebarSearchTest, SearchShowsOnlyResultsWithEscapedSnippets)
{
    meeting(day(1),
        meta(QStringLiteral("Budget <b>Q2</b>")),
        "# Budget\n\nIl budget <img src=http://x/y.png> del trimestre.\n");
    meeting(day(2), meta(QStringLiteral("Altro")), "# Altro\n\nNiente di che.\n");
    reload();
    MeetingIndex::shared().waitForIdle();

    struct Case {
        QString text;
        QStringList keys;
    };
    const QList<Case> cases = {
        {QStringLiteral("   "), {QStringLiteral("results"), QStringLiteral("noresults")}},
        {QStringLiteral("zanzara"), {QStringLiteral("results"), QStringLiteral("noresults")}},
        {QStringLiteral("budget"), {QStringLiteral("results"), QStringLiteral("meeting:") + day(1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        view->setSearchText(c.text);
        EXPECT_TRUE(sidebar->search()->searching());
        // The index is asked off the main thread: the hits come a moment later.
        EXPECT_TRUE(waitUntil([&] { return keys() == c.keys; })) << keys().join(u' ').toStdString();
    }
    EXPECT_EQ(role(QStringLiteral("results"), Role::TitleRole).toString(), QStringLiteral("Risultati"));
    EXPECT_EQ(role(QStringLiteral("meeting:") + day(1), Role::TitleRole).toString(),
        QStringLiteral("Budget <b>Q2</b>"));
    const QString snippet = role(QStringLiteral("meeting:") + day(1), Role::SnippetRole).toString();
    EXPECT_TRUE(snippet.contains(QStringLiteral("<b>"))) << snippet.toStdString();
    EXPECT_FALSE(snippet.contains(QStringLiteral("<img"))) << snippet.toStdString();
    EXPECT_FALSE(snippet.contains(QChar(0x2068)));

    // Back to the navigation list, with the state it had.
    view->setSearchText({});
    EXPECT_FALSE(sidebar->search()->searching());
    EXPECT_EQ(sidebar->rows().at(0).key, QStringLiteral("section:home"));
    EXPECT_TRUE(role(QStringLiteral("meeting:") + day(1), Role::SnippetRole).toString().isEmpty());
}

// A meeting that comes while the index is being asked shows among the results: the answer to
// the older question does not stand for the change that came after it.
TEST_F(SidebarSearchTest, AMeetingThatComesWhileSearchingShowsAmongTheResults)
{
    meeting(day(1), meta(QStringLiteral("Budget")), "# Budget\n\nIl budget del trimestre.\n");
    reload();
    view->setSearchText(QStringLiteral("budget"));
    // The index has answered, and its answer waits on the event queue, when the meeting comes.
    QThreadPool::globalInstance()->waitForDone();
    meeting(day(2), meta(QStringLiteral("Budget bis")), "# Budget\n\nIl budget rivisto.\n");
    store->reload();
    MeetingIndex::shared().waitForIdle();
    // The results stand in the order of relevance: compared whatever their order.
    const auto found = [&] {
        QStringList now = keys();
        std::sort(now.begin(), now.end());
        return now;
    };
    const QStringList both{QStringLiteral("meeting:") + day(1),
        QStringLiteral("meeting:") + day(2),
        QStringLiteral("results")};
    EXPECT_TRUE(waitUntil([&] { return found() == both; })) << keys().join(u' ').toStdString();
}

} // namespace
