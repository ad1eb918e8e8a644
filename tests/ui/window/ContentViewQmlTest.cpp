#include "Core/files/Storage.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/window/CallJoiner.h"
#include "ui/window/ContentViewModel.h"

#include <QMutex>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)

namespace {

QMutex s_mutex;
QStringList s_warnings;
QtMessageHandler s_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&s_mutex);
        s_warnings.append(message);
    }
    s_previous(type, context, message);
}

class ContentViewQmlTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        s_warnings.clear();
        s_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        m_view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(s_previous);
        WindowFixture::TearDown();
    }

    static QStringList warnings()
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }

    // The window's content item in a window of that size; its model.
    ContentViewModel *show(QSize size)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml")));
        if (!m_view->rootObject()) {
            ADD_FAILURE() << "ContentView did not load";
            return nullptr;
        }
        bool swapped = false;
        QObject::connect(m_view.get(), &QQuickWindow::frameSwapped, m_view.get(), [&] { swapped = true; });
        m_view->show();
        EXPECT_TRUE(waitUntil([&] { return swapped; }));
        return m_view->rootObject()->property("view").value<ContentViewModel *>();
    }

    // The first item of that name in the visual tree (pages live under loaders, not as children).
    static QQuickItem *named(QQuickItem *from, const QString &name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = named(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *item(const char *name) const { return named(m_view->rootObject(), QString::fromLatin1(name)); }
    static QVariant textOf(QQuickItem *page, const char *name)
    {
        QQuickItem *text = page ? named(page, QString::fromLatin1(name)) : nullptr;
        return text ? text->property("text") : QVariant();
    }
    // The detail column's page of that name once it is built and shown.
    QQuickItem *page(const char *name) const
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            found = item(name);
            return found && found->isVisible();
        });
        return found;
    }

    std::unique_ptr<QQuickView> m_view;
};

} // namespace

TEST_F(ContentViewQmlTest, NavigatesAFixtureLibraryWithoutWarnings)
{
    const QString root = Storage::recordingsDirectory();
    const QString a = QStringLiteral("2026-03-02_15-30-00");
    const QString b = QStringLiteral("2026-03-03_10-00-00");
    makeMeetingFolder(root, a, {{QStringLiteral("meta.json"), R"({"title":"Sincronizzazione settimanale"})"}});
    makeMeetingFolder(root, b, {{QStringLiteral("meta.json"), R"({"title":"Riunione budget Q2","folder":"Acme"})"}});
    (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);

    ContentViewModel *view = show(QSize(1000, 700));
    ASSERT_TRUE(view);
    EXPECT_EQ(MeetingStore::shared().meetings().size(), 2); // loaded as the view appeared
    EXPECT_TRUE(view->sidebarVisible());
    QQuickItem *sidebar = item("sidebarColumn");
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->width(), 285);
    EXPECT_EQ(textOf(page("sectionPage"), "sectionTitle"), QStringLiteral("Home"));

    // A meeting, then another: a new page for each.
    view->openMeeting(a);
    QQuickItem *first = page("meetingPage");
    ASSERT_TRUE(first);
    const auto *firstModel = first->property("model").value<QObject *>();
    ASSERT_TRUE(firstModel);
    EXPECT_EQ(firstModel->property("title").toString(), QStringLiteral("Sincronizzazione settimanale"));
    EXPECT_EQ(first->property("meetingID").toString(), a);
    const QPointer<QQuickItem> firstPage = first;
    view->openMeeting(b);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return firstPage.isNull();
    }));
    EXPECT_EQ(page("meetingPage")->property("meetingID").toString(), b);

    // A meeting the store does not hold, a project, a section.
    view->openMeeting(QStringLiteral("2020-01-01_00-00-00"));
    QQuickItem *empty = page("emptyState");
    ASSERT_TRUE(empty);
    EXPECT_EQ(textOf(empty, "emptyText"), QStringLiteral("Seleziona un incontro o vai sulla Home."));
    view->openProject(QStringLiteral("Acme"));
    EXPECT_EQ(textOf(page("sectionPage"), "sectionTitle"), QStringLiteral("Acme"));
    view->goBack();
    EXPECT_TRUE(page("emptyState"));

    // A recording into the selected meeting: the live pane, the sidebar hidden, then back.
    view->openMeeting(a);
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

TEST_F(ContentViewQmlTest, ToolbarButtonsFollowTheWindowAndTheJoinAlertShowsItsQuestion)
{
    ContentViewModel *view = show(QSize(1000, 700));
    ASSERT_TRUE(view);
    QQuickItem *back = item("backButton");
    QQuickItem *home = item("homeButton");
    ASSERT_TRUE(back && home);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(home->isEnabled());
    EXPECT_FALSE(item("syncIndicator")->isVisible()); // sync is off
    view->openSection(Selection::Kind::decisions);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(home->isEnabled());
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(view->sel(), Selection());

    QStringList opened;
    view->callJoiner()->setOpener([&](const QUrl &url) { opened.append(url.toString()); });
    view->callJoiner()->joinCall(QUrl(QStringLiteral("https://meet.example/x")), true, [] {});
    EXPECT_EQ(opened.size(), 1);
    auto *alert = m_view->rootObject()->findChild<QObject *>(QStringLiteral("joinCallAlert"));
    ASSERT_TRUE(alert);
    EXPECT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    view->callJoiner()->cancel();
    EXPECT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}
