#include "Core/files/Storage.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/window/CallJoiner.h"
#include "ui/window/ContentViewModel.h"

#include <QJSValue>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <utility>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)

namespace {

class ContentViewQmlTest : public QmlTest<WindowFixture>
{
protected:
    // The window's content item in a window of that size; its model.
    ContentViewModel *show(QSize size)
    {
        QQuickItem *root = showFile(QStringLiteral("Norvane/Window/ContentView.qml"), size);
        return root ? root->property("view").value<ContentViewModel *>() : nullptr;
    }

    // Two meetings, the second in the project "Acme", past the first-run guide; their ids.
    static std::pair<QString, QString> twoMeetings()
    {
        const QString root = Storage::recordingsDirectory();
        const QString a = QStringLiteral("2026-03-02_15-30-00");
        const QString b = QStringLiteral("2026-03-03_10-00-00");
        makeMeetingFolder(root, a, {{QStringLiteral("meta.json"), R"({"title":"Sincronizzazione settimanale"})"}});
        makeMeetingFolder(root,
            b,
            {{QStringLiteral("meta.json"), R"({"title":"Riunione budget Q2","folder":"Acme"})"}});
        (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
        return {a, b};
    }

    static QVariant textOf(QQuickItem *page, const char *name)
    {
        QQuickItem *text = page ? itemNamed(page, QString::fromLatin1(name)) : nullptr;
        return text ? text->property("text") : QVariant();
    }
    // The detail column's page of that name once it is built and shown (pages live under
    // loaders, not as children).
    QQuickItem *page(const char *name) const
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            found = named(name);
            return found && found->isVisible();
        });
        return found;
    }
};

// Every page the router has made and not yet torn down, shown or hidden.
QList<QQuickItem *> livePages(const QObject *root)
{
    static const QStringList names{QStringLiteral("homePage"),
        QStringLiteral("meetingPage"),
        QStringLiteral("decisionsPage"),
        QStringLiteral("actionsPage"),
        QStringLiteral("folderPage"),
        QStringLiteral("emptyState")};
    QList<QQuickItem *> pages;
    for (QQuickItem *item : root->findChildren<QQuickItem *>())
        if (names.contains(item->objectName()))
            pages.append(item);
    return pages;
}

} // namespace

TEST_F(ContentViewQmlTest, NavigatesAFixtureLibraryWithoutWarnings)
{
    const std::pair<QString, QString> meetings = twoMeetings();
    const QString a = meetings.first;
    const QString b = meetings.second;

    ContentViewModel *view = show(QSize(1000, 700));
    ASSERT_TRUE(view);
    EXPECT_EQ(MeetingStore::shared().meetings().size(), 2); // loaded as the view appeared
    EXPECT_TRUE(view->sidebarVisible());
    QQuickItem *sidebar = named("sidebarColumn");
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->width(), 285);
    EXPECT_TRUE(page("homePage"));

    // A meeting, then another: a new page for each.
    view->routing()->openMeeting(a);
    QQuickItem *first = page("meetingPage");
    ASSERT_TRUE(first);
    const auto *firstModel = first->property("model").value<QObject *>();
    ASSERT_TRUE(firstModel);
    EXPECT_EQ(firstModel->property("title").toString(), QStringLiteral("Sincronizzazione settimanale"));
    EXPECT_EQ(first->property("meetingID").toString(), a);
    const QPointer<QQuickItem> firstPage = first;
    view->routing()->openMeeting(b);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return firstPage.isNull();
    }));
    EXPECT_EQ(page("meetingPage")->property("meetingID").toString(), b);

    // A meeting the store does not hold, a project, a section.
    view->routing()->openMeeting(QStringLiteral("2020-01-01_00-00-00"));
    QQuickItem *empty = page("emptyState");
    ASSERT_TRUE(empty);
    EXPECT_EQ(textOf(empty, "emptyText"), QStringLiteral("Seleziona un incontro o vai sulla Home."));
    view->routing()->openProject(QStringLiteral("Acme"));
    EXPECT_EQ(textOf(page("folderPage"), "projectTitle"), QStringLiteral("Acme"));
    view->routing()->goBack();
    EXPECT_TRUE(page("emptyState"));
    // The pages across meetings have their own views.
    view->routing()->openSection(Selection::Kind::askAll);
    EXPECT_TRUE(page("askAllPage"));
    view->routing()->openSection(Selection::Kind::compare);
    EXPECT_TRUE(page("comparePage"));

    // A recording into the selected meeting: the live pane, the sidebar hidden, then back.
    view->routing()->openMeeting(a);
    startRecording(a);
    EXPECT_TRUE(page("livePage"));
    EXPECT_TRUE(waitUntil([&] { return sidebar->width() == 0; }));
    endSession();
    EXPECT_TRUE(page("meetingPage"));
    EXPECT_TRUE(waitUntil([&] { return sidebar->width() == 285; }));

    // The width rule, measured on the window's content.
    m_view->resize(699, 700);
    EXPECT_TRUE(waitUntil([&] { return !view->sidebarVisible() && sidebar->width() == 0; }));
    m_view->resize(700, 700);
    EXPECT_TRUE(waitUntil([&] { return view->sidebarVisible() && sidebar->width() == 285; }));

    QCoreApplication::processEvents();
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The pages made from their addresses are read ahead once the library is: each file among them
// that does not load would otherwise show only when its page is first opened.
TEST_F(ContentViewQmlTest, EveryRoutedPageIsReadAheadOnceTheLibraryIsRead)
{
    (void)twoMeetings();
    ContentViewModel *view = show(QSize(1000, 700));
    ASSERT_TRUE(view);
    QQuickItem *router = named("detailRouter");
    ASSERT_TRUE(router);
    const qsizetype routes = router->property("routes").value<QJSValue>().toVariant().toMap().size();
    EXPECT_EQ(routes, 12);
    QList<QQmlComponent *> read;
    ASSERT_TRUE(waitUntil([&] {
        read.clear();
        const QVariantList ahead = router->property("readAhead").value<QJSValue>().toVariant().toList();
        for (const QVariant &component : ahead)
            read.append(qobject_cast<QQmlComponent *>(component.value<QObject *>()));
        return read.size() == routes && !read.contains(nullptr) && !read.last()->isLoading();
    }));
    for (QQmlComponent *component : read)
        EXPECT_TRUE(component->isReady())
            << component->url().toString().toStdString() << ": " << component->errorString().toStdString();
}

TEST_F(ContentViewQmlTest, ToolbarButtonsFollowTheWindowAndTheJoinAlertShowsItsQuestion)
{
    (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);
    ContentViewModel *view = show(QSize(1000, 700));
    ASSERT_TRUE(view);
    QQuickItem *back = named("backButton");
    QQuickItem *home = named("homeButton");
    ASSERT_TRUE(back && home);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(home->isEnabled());
    EXPECT_FALSE(named("syncIndicator")->isVisible()); // sync is off
    view->routing()->openSection(Selection::Kind::decisions);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(home->isEnabled());
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(view->routing()->sel(), Selection());

    QStringList opened;
    view->callJoiner()->setOpener([&](const QUrl &url) { opened.append(url.toString()); });
    view->callJoiner()->joinCall(QUrl(QStringLiteral("https://meet.example/x")), true, [] {});
    auto *alert = m_view->rootObject()->findChild<QObject *>(QStringLiteral("joinCallAlert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    view->callJoiner()->cancel();
    EXPECT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_TRUE(opened.isEmpty()); // "Annulla" keeps the user out of the call
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// Selections that come faster than frames, before the window is first drawn, before it is shown
// and as it closes: the replaced pages go, and the one page left is the last selection's.
TEST_F(ContentViewQmlTest, QuickSelectionsLeaveOnePageAlive)
{
    const std::pair<QString, QString> meetings = twoMeetings();
    const QString a = meetings.first;
    const QString b = meetings.second;

    m_view = fileView(QStringLiteral("Norvane/Window/ContentView.qml"), QSize(1000, 700));
    ASSERT_TRUE(m_view->rootObject());
    auto *view = m_view->rootObject()->property("view").value<ContentViewModel *>();
    ASSERT_TRUE(view);
    const auto onePage = [&](const char *name, const QString &meetingID = {}) {
        QList<QQuickItem *> pages;
        const bool one = waitUntil([&] {
            pages = livePages(m_view->rootObject());
            return pages.size() == 1;
        });
        EXPECT_TRUE(one) << pages.size() << " pages alive";
        if (!one)
            return;
        EXPECT_EQ(pages[0]->objectName(), QString::fromLatin1(name));
        if (!meetingID.isEmpty()) {
            EXPECT_EQ(pages[0]->property("meetingID").toString(), meetingID);
        }
    };

    // Not shown yet: no frame will come.
    view->routing()->openMeeting(a);
    view->routing()->openSection(Selection::Kind::decisions);
    view->routing()->openMeeting(b);
    onePage("meetingPage", b);

    // Shown, and selected again before its first frame.
    bool drawn = false;
    QObject::connect(m_view.get(), &QQuickWindow::frameSwapped, m_view.get(), [&] { drawn = true; });
    m_view->show();
    view->routing()->openSection(Selection::Kind::actions);
    view->routing()->openMeeting(a);
    view->routing()->openProject(QStringLiteral("Acme"));
    ASSERT_FALSE(drawn);
    ASSERT_TRUE(waitUntil([&] { return drawn; }));
    onePage("folderPage");
    EXPECT_TRUE(page("folderPage"));

    // Drawn: several selections between two frames, the last one a meeting.
    view->routing()->goHome();
    view->routing()->openSection(Selection::Kind::decisions);
    view->routing()->openMeeting(b);
    onePage("meetingPage", b);
    EXPECT_EQ(page("meetingPage")->property("meetingID").toString(), b);

    // Replaced as the window closes: no frame comes after it.
    view->routing()->openMeeting(a);
    view->routing()->openSection(Selection::Kind::actions);
    m_view->hide();
    onePage("actionsPage");

    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}
