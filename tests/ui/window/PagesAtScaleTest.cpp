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
        ASSERT_TRUE(showFile(QStringLiteral("Norvane/Window/ContentView.qml"), QSize(1100, 800)));
        window = m_view->rootObject()->property("view").value<ContentViewModel *>();
        ASSERT_TRUE(window);
        MeetingIndex::shared().waitForIdle();
        ASSERT_TRUE(waitUntil([] { return MeetingStore::shared().meetings().size() == 3000; }));
    }

    void check(const PageCase &page);

    ContentViewModel *window = nullptr;
};

void PagesAtScaleTest::check(const PageCase &page)
{
    const QString project = MeetingStore::shared().folders().value(0);
    ASSERT_EQ(MeetingStore::shared().meetingsIn(project).size(), 1000);
    window->setSel(page.kind == Selection::Kind::folder ? Selection::folder(project) : Selection::section(page.kind));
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
