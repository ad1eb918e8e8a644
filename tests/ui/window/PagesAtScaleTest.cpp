#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/MeetingFixtures.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/actions/ActionsViewModel.h"
#include "ui/projects/FolderSummaryViewModel.h"
#include "ui/window/ContentViewModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QWheelEvent>

// The key and mouse helpers for windows, not widgets: this program runs a QGuiApplication.
#undef QT_WIDGETS_LIB
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A library the size a person reaches within a few years: 3,000 meetings, a project holding a
// third of them, 20 owners, a trash of 300, a notebook of 40 and one meeting in seven published.
struct Library {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/Norvane");
    Library()
    {
        MeetingFixtures::Options options;
        options.projects = 1;
        options.ownerPeople = 20;
        options.publishedEvery = 7;
        MeetingFixtures::generate(root, 3000, options);
        MeetingFixtures::generate(root + QStringLiteral("/_Cestino"), 300);
        const QStringList entries = MeetingFixtures::generate(root + QStringLiteral("/_Taccuino"), 40);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject meta{{QStringLiteral("taccuino"), true},
                {QStringLiteral("title"), QStringLiteral("Voce %1").arg(i)}};
            (void)FileIO::writeText(root + QStringLiteral("/_Taccuino/") + entries[i] + QStringLiteral("/meta.json"),
                QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)));
        }
    }
};

std::unique_ptr<Library> s_library;

// Every item under `item`, the item included.
int itemCount(const QQuickItem *item)
{
    int count = 1;
    for (const QQuickItem *child : item->childItems())
        count += itemCount(child);
    return count;
}

bool showsText(const QQuickItem *item, const QString &text)
{
    if (item->isVisible() && item->property("text").toString().contains(text))
        return true;
    for (const QQuickItem *child : item->childItems())
        if (showsText(child, text))
            return true;
    return false;
}

// Whether the list's last row is made and stands in the list's view, its bottom in sight.
bool lastRowInView(QQuickItem *list, int rows)
{
    QQuickItem *last = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, rows - 1));
    if (!last || !last->isVisible())
        return false;
    const QRectF place = last->mapRectToItem(list, QRectF(0, 0, last->width(), last->height()));
    return place.bottom() > 0 && place.bottom() <= list->height() + 0.5;
}

// Where the list stands, for a failure's message.
std::string whereIs(QQuickItem *list, int rows)
{
    QQuickItem *last = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, rows - 1));
    QString text = QStringLiteral("contentY %1, originY %2, contentHeight %3, height %4")
                       .arg(list->property("contentY").toReal())
                       .arg(list->property("originY").toReal())
                       .arg(list->property("contentHeight").toReal())
                       .arg(list->height());
    if (last) {
        const QRectF place = last->mapRectToItem(list, QRectF(0, 0, last->width(), last->height()));
        text += QStringLiteral(", last row %1 to %2").arg(place.top()).arg(place.bottom());
    } else {
        text += QStringLiteral(", last row not made");
    }
    return text.toStdString();
}

bool atTop(const QQuickItem *list)
{
    const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
    return std::abs(list->property("contentY").toReal() - top) < 0.5;
}

// The scroll bar's track of this list: the page's own, not one of its cards'.
QQuickItem *trackOf(QQuickItem *page, QQuickItem *list)
{
    for (QQuickItem *track : QmlKit::itemsNamed(page, QStringLiteral("scrollBarTrack"))) {
        if (track->parentItem() && track->parentItem()->property("flickable").value<QObject *>() == list)
            return track;
    }
    return nullptr;
}

struct PageCase {
    const char *name;
    Selection::Kind kind;
    // The page's lazy list, or none for a page whose lists the rules keep short.
    const char *list;
    // Rows the list holds at least, so that making them all would show.
    int manyRows;
    // What the last row shows, from the page's own model; empty: any text.
    std::function<QString(QQuickItem *page)> lastText;
    // What the user does on the page first.
    std::function<void(QQuickItem *page)> prepare;
};

// Each page of the window opened over the library: the items it makes stay bounded (the rows in
// view and a margin, not one per meeting or action), and its list's end shows its last row.
class PagesAtScaleTest : public QmlTest<NorvaneTest>
{
protected:
    static void SetUpTestSuite() { s_library = std::make_unique<Library>(); }
    static void TearDownTestSuite() { s_library.reset(); }

    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), s_library->root);
        (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
        // Active, so that the window's keys reach it.
        ASSERT_TRUE(showFile(QStringLiteral("Norvane/Window/ContentView.qml"),
            QSize(1100, 800),
            {},
            QQuickView::SizeRootObjectToView,
            true));
        window = m_view->rootObject()->property("view").value<ContentViewModel *>();
        ASSERT_TRUE(window);
        MeetingIndex::shared().waitForIdle();
        ASSERT_TRUE(waitUntil([] { return MeetingStore::shared().meetings().size() == 3000; }));
    }

    void check(const PageCase &page);
    // The list's end by the wheel, by End and by dragging the scroll bar's knob, and its top by
    // Home and by the knob, as a person reaches them.
    void reachEnds(QQuickItem *page, QQuickItem *list, int rows);

    ContentViewModel *window = nullptr;
};

void PagesAtScaleTest::check(const PageCase &page)
{
    const QString project = MeetingStore::shared().folders().value(0);
    ASSERT_EQ(MeetingStore::shared().meetingsIn(project).size(), 1000);
    window->routing()->setSel(
        page.kind == Selection::Kind::folder ? Selection::folder(project) : Selection::section(page.kind));
    const QString pageName = QString::fromLatin1(page.name) + QStringLiteral("Page");
    QQuickItem *shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shown = itemNamed(m_view->rootObject(), pageName);
        return shown && shown->isVisible();
    }));
    if (page.prepare)
        page.prepare(shown);
    settle();
    // A page of one delegate per meeting or action would hold tens of thousands of items.
    EXPECT_LT(itemCount(shown), 6000);
    if (!page.list)
        return;

    QQuickItem *list = itemNamed(shown, QString::fromLatin1(page.list));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return list->property("count").toInt() >= page.manyRows; }))
        << list->property("count").toInt();
    const int rows = list->property("count").toInt();
    auto *content = list->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    settle();
    // Header, section headings and the rows in view with the list's margin above and below.
    EXPECT_LE(content->childItems().size(), 60) << rows << " rows";
    // The page opens at its top: a header that grew when the rows came (a search field, a count)
    // is not left partly above the view.
    const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
    EXPECT_NEAR(list->property("contentY").toReal(), top, 0.5);

    reachEnds(shown, list, rows);

    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QQuickItem *last = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settle();
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, rows - 1));
        return last && last->isVisible();
    }));
    EXPECT_LE(content->childItems().size(), 60);
    const QString text = page.lastText ? page.lastText(shown) : QString();
    EXPECT_TRUE(showsText(last, text)) << "the last row shows no «" << text.toStdString() << "»";
    // The list makes the rows just out of view on later turns of the event loop: none may be
    // left half made when the view goes.
    EXPECT_TRUE(waitUntil([&] {
        QQmlIncubationController *incubation = m_view->engine()->incubationController();
        return !incubation || incubation->incubatingObjectCount() == 0;
    }));

    // Once it stands, nothing in the list moves of itself: a view's own highlight gliding after
    // its first row, after a walk to the end and back, would redraw the window for minutes.
    const auto places = [&] {
        QHash<QQuickItem *, QPointF> at;
        for (QQuickItem *child : content->childItems())
            at.insert(child, child->position());
        return at;
    };
    const QHash<QQuickItem *, QPointF> before = places();
    for (int frame = 0; frame < 3; ++frame) {
        QSignalSpy swapped(m_view.get(), &QQuickWindow::frameSwapped);
        m_view->update();
        ASSERT_TRUE(swapped.wait());
    }
    const QHash<QQuickItem *, QPointF> after = places();
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QPointF was = before.value(it.key(), *it);
        EXPECT_TRUE(*it == was) << it.key()->metaObject()->className() << " moved on its own from " << was.y() << " to "
                                << it->y();
    }
}

void PagesAtScaleTest::reachEnds(QQuickItem *page, QQuickItem *list, int rows)
{
    QWindow *window = m_view.get();
    const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    // The wheel, spun a hundred notches a turn (a fast spin, so that the walk down a long list
    // stays short), until the last row shows; a list that stops short fails.
    int still = 0;
    for (int turn = 0; turn < 4000 && still < 40 && !lastRowInView(list, rows); ++turn) {
        const qreal before = list->property("contentY").toReal();
        QWheelEvent wheel(middle,
            window->mapToGlobal(middle),
            QPoint(),
            QPoint(0, -12000),
            Qt::NoButton,
            Qt::NoModifier,
            Qt::NoScrollPhase,
            false);
        QCoreApplication::sendEvent(window, &wheel);
        settle();
        still = list->property("contentY").toReal() == before ? still + 1 : 0;
    }
    EXPECT_TRUE(lastRowInView(list, rows)) << "the wheel stops: " << whereIs(list, rows);

    // Home and End, as the window takes them.
    QTest::keyClick(window, Qt::Key_Home);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return atTop(list);
    }));
    QTest::keyClick(window, Qt::Key_End);
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return lastRowInView(list, rows);
    })) << "End stops: "
        << whereIs(list, rows);
    QTest::keyClick(window, Qt::Key_Home);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return atTop(list);
    }));
    // Page Down moves by about a view.
    const qreal top = list->property("contentY").toReal();
    QTest::keyClick(window, Qt::Key_PageDown);
    settle();
    EXPECT_GT(list->property("contentY").toReal(), top + list->height() / 2);
    QTest::keyClick(window, Qt::Key_Home);
    settle();

    // The knob, taken at the top of its track and let go at the bottom, then brought back.
    QQuickItem *track = trackOf(page, list);
    ASSERT_TRUE(track);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return track->isVisible();
    }));
    const auto drag = [&](qreal from, qreal to) {
        const qreal x = track->width() / 2;
        const auto at = [&](qreal y) { return track->mapToScene(QPointF(x, y)).toPoint(); };
        QTest::mousePress(window, Qt::LeftButton, {}, at(from));
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(window, at(from + (to - from) * step / 10));
            settle();
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(to));
        settle();
    };
    drag(12, track->height() - 1);
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return lastRowInView(list, rows);
    })) << "the knob stops: "
        << whereIs(list, rows);
    drag(track->height() - 12, 1);
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return atTop(list);
    })) << "the knob goes back to "
        << list->property("contentY").toReal();
}

// One window for the whole table: the library is read once.
TEST_F(PagesAtScaleTest, EveryPageMakesTheRowsInViewAndReachesTheLastOne)
{
    const PageCase pages[] = {
        PageCase{"folder",
            Selection::Kind::folder,
            "projectList",
            1000,
            [](QQuickItem *page) {
                // The last card: the decisions of the project's oldest meeting.
                auto *model = page->property("model").value<FolderSummaryViewModel *>();
                return model && !model->groups().isEmpty() ? model->groups().last().title : QStringLiteral("-");
            },
            [](QQuickItem *page) {
                // Its open actions and decisions come from a worker, below the meetings.
                auto *model = page->property("model").value<FolderSummaryViewModel *>();
                ASSERT_TRUE(model);
                ASSERT_TRUE(waitUntil([model] { return !model->busy(); }));
            }},
        PageCase{"actions",
            Selection::Kind::actions,
            "actionsList",
            1000,
            [](QQuickItem *page) {
                auto *model = page->property("viewModel").value<ActionsViewModel *>();
                return model && model->rows()->count() > 0 ? model->rows()->rows().last().item.meetingTitle
                                                           : QStringLiteral("-");
            }},
        PageCase{"decisions",
            Selection::Kind::decisions,
            "decisionsList",
            1000,
            {},
            [](QQuickItem *page) {
                // "Mostra più vecchie": every decision, by month.
                QObject *model = page->property("model").value<QObject *>();
                ASSERT_TRUE(model);
                model->setProperty("showAll", true);
            }},
        PageCase{"people", Selection::Kind::people, "peopleList", 20, {}},
        PageCase{"trash", Selection::Kind::trash, "trashList", 300, {}},
        PageCase{"taccuino",
            Selection::Kind::taccuino,
            "taccuinoList",
            40,
            [](QQuickItem *) { return QStringLiteral("Voce"); }},
        PageCase{"shared", Selection::Kind::shared, "sharedList", 100, {}},
        PageCase{"home", Selection::Kind::home, nullptr, 0, {}},
        PageCase{"analytics", Selection::Kind::analytics, nullptr, 0, {}},
        PageCase{"askAll", Selection::Kind::askAll, nullptr, 0, {}},
    };
    for (const PageCase &page : pages) {
        SCOPED_TRACE(page.name);
        check(page);
    }
}

} // namespace
