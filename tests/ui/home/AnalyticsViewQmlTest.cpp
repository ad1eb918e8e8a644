/*
 * Runs the analytics page in a real view over a small set of meetings and checks what it draws
 * against the figures of ChartGeometry. Meetings are written first, the shared store is read
 * again, and the page is then loaded and its model taken from the root item. The test compares
 * bars, arcs and breakdown rows with the model's bins, and afterwards clicks the controls and
 * reads the model to see that each click reached it. The clock is shared process-wide, so the
 * fixture installs it before the page exists and removes it at the end.
 */
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/home/AnalyticsFixture.h"
#include "ui/home/AnalyticsViewModel.h"
#include "ui/home/ChartGeometry.h"

#include <QtQml/qqmlextensionplugin.h>

#include <string>
#include <vector>

// The QML modules are linked in as static plugins, and without these imports the engine would not
// find them. The name is the module URI with underscores in place of dots.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_HomePlugin)

namespace {

class AnalyticsViewQmlTest : public QmlTest<AnalyticsFixture>
{
protected:
    void SetUp() override
    {
        QmlTest<AnalyticsFixture>::SetUp();
        Clock::setShared(&clock);
    }
    void TearDown() override
    {
        // The shared pointer is cleared last, so the base tear-down still has a clock. It must be
        // cleared, though: the clock belongs to this fixture and is gone before the next test
        // starts.
        QmlTest<AnalyticsFixture>::TearDown();
        Clock::setShared(nullptr);
    }

    // Null both when the file does not load and when the root's "model" is of another type, so
    // callers assert on the result before using it.
    AnalyticsViewModel *showPage()
    {
        QQuickItem *root = showFile(QStringLiteral("Norvane/Home/AnalyticsView.qml"), QSize(900, 1100));
        return root ? root->property("model").value<AnalyticsViewModel *>() : nullptr;
    }
    // Keeps the order in which itemsNamed finds the items. The test relies on it when it pairs the
    // i-th item with the i-th bar or arc.
    QList<QQuickItem *> all(const char *name) const
    {
        QList<QQuickItem *> out;
        for (QQuickItem *item : itemsNamed(m_view->rootObject(), QString::fromLatin1(name)))
            if (item->isVisible())
                out.append(item);
        return out;
    }
    void clickItem(const char *name)
    {
        QQuickItem *target = item(name);
        // A fatal assertion leaves only this helper. The calling test goes on with its next line.
        ASSERT_TRUE(target) << name;
        click(m_view.get(), centre(target));
        settle();
    }
};

} // namespace

TEST_F(AnalyticsViewQmlTest, DrawsTheChartsFromTheirGeometryAndMovesThroughPeriods)
{
    failOnWarnings();
    meeting(local(2024, 3, 11),
        120,
        QStringLiteral("Acme"),
        {QStringLiteral("- [ ] **Anna** – inviare offerta")},
        {QStringLiteral("Budget approvato")});
    // Two hours for Acme, one for Beta and a third meeting of no length and no project: the values
    // 2, 1 and 0 behind the arcs and the breakdown below.
    meeting(local(2024, 3, 12), 60, QStringLiteral("Beta"));
    meeting(local(2024, 3, 13, 8), 0);
    MeetingStore::shared().reload();

    AnalyticsViewModel *model = showPage();
    ASSERT_TRUE(model);
    settle();
    EXPECT_EQ(model->openCount(), 1); // the page reloaded the actions as it appeared
    EXPECT_EQ(model->decisionCount(), 1);

    // Bars: the heights ChartGeometry gives for the chart's 180 points.
    const QList<ChartBar> expected = ChartGeometry::bars(model->bins(), 180);
    // The scale is the longest day. With 140 of the 180 points left for bars, two hours give 140,
    // one hour 70, and days without hours the minimum of 4.
    const QList<QQuickItem *> bars = all("bar");
    ASSERT_EQ(bars.size(), expected.size());
    for (qsizetype i = 0; i < bars.size(); ++i) {
        EXPECT_DOUBLE_EQ(bars[i]->height(), expected[i].height) << i;
        EXPECT_LE(bars[i]->width(), 68);
    }
    std::vector<std::string> texts;
    for (QQuickItem *text : all("barValue"))
        texts.push_back(text->property("text").toString().toStdString());
    // A day without hours carries a single space and not an empty text, so seven values come out
    // for the week.
    EXPECT_EQ(texts, (std::vector<std::string>{"2h", "1h", " ", " ", " ", " ", " "}));

    // Arcs: one per project, from 12 o'clock clockwise.
    const QList<DonutSegment> segments = ChartGeometry::donutSegments({2, 1, 0});
    // Shares of 2/3, 1/3 and 0 give a sweep of 240 degrees from -90, one of 120 from 150, and an
    // arc of no length for the third project.
    const QList<QQuickItem *> arcs = all("donutSegment");
    ASSERT_EQ(arcs.size(), segments.size());
    for (qsizetype i = 0; i < arcs.size(); ++i) {
        const auto *arc = arcs[i]->property("arc").value<QObject *>();
        ASSERT_TRUE(arc);
        EXPECT_NEAR(arc->property("startAngle").toDouble(), segments[i].startAngle(), 1e-9) << i;
        EXPECT_NEAR(arc->property("sweepAngle").toDouble(), segments[i].sweepAngle(), 1e-9) << i;
    }
    EXPECT_EQ(item("donutCenterTop")->property("text").toString(), QStringLiteral("3h"));
    // Breakdown bars: in proportion, the smallest six points wide.
    const QList<QQuickItem *> widths = all("breakdownBar");
    ASSERT_EQ(widths.size(), 4); // three projects, one person
    // The first row holds the largest value and so fills its parent. The other project widths are
    // measured against that: 1 of 2 hours is half the track.
    const double track = widths[0]->parentItem()->width();
    EXPECT_DOUBLE_EQ(widths[0]->width(), track);
    EXPECT_DOUBLE_EQ(widths[1]->width(), track / 2);
    EXPECT_DOUBLE_EQ(widths[2]->width(), 6);

    // Every control: the pills, both chevrons and "Oggi".
    const QString week = model->rangeLabel();
    clickItem("nextPeriod");
    EXPECT_NE(model->rangeLabel(), week);
    EXPECT_TRUE(shown("hoursEmpty"));
    EXPECT_FALSE(shown("donutChart"));
    EXPECT_EQ(all("breakdownEmpty").size(), 2);
    clickItem("previousPeriod");
    EXPECT_EQ(model->rangeLabel(), week);
    // Leaves the current week first. Otherwise "Oggi" would have nothing to change and the check
    // after it would prove nothing.
    clickItem("nextPeriod");
    clickItem("todayButton");
    EXPECT_EQ(model->rangeLabel(), week);

    QQuickItem *pills = item("periodPills");
    ASSERT_TRUE(pills);
    // The pills are hit by position within the whole control, 20 points in from either end, so the
    // box is needed in scene coordinates.
    const QRectF box = pills->mapRectToScene(pills->boundingRect());
    click(m_view.get(), QPointF(box.left() + 20, box.center().y())); // "Giorno"
    settle();
    EXPECT_EQ(model->period(), AnalyticsPeriod::day);
    EXPECT_EQ(model->hoursTitle(), QStringLiteral("Incontri del giorno"));
    EXPECT_EQ(model->meetingCount(), 1);
    click(m_view.get(), QPointF(box.right() - 20, box.center().y())); // "Mese"
    settle();
    EXPECT_EQ(model->period(), AnalyticsPeriod::month);
    EXPECT_EQ(model->rangeLabel(), QStringLiteral("Marzo 2024"));
    EXPECT_EQ(all("bar").size(), model->bins().size());
}
