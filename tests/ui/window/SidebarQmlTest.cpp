// This program is a QGuiApplication: without the widget overloads QTest does not take it
// for a QApplication.
#undef QT_WIDGETS_LIB
#include <QTest>

#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/window/ContentViewModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

const QString kLoose = QStringLiteral("2026-03-01_10-00-00");
const QString kInAcme = QStringLiteral("2026-03-02_10-00-00");

// The sidebar in a window of its own over the shared store, offscreen.
class SidebarQmlTest : public QmlTest<WindowFixture>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        const QString root = Storage::recordingsDirectory();
        makeMeetingFolder(root, kLoose, {{QStringLiteral("meta.json"), R"({"title":"Senza progetto"})"}});
        makeMeetingFolder(root, kInAcme, {{QStringLiteral("meta.json"), R"({"title":"Di Acme","folder":"Acme"})"}});
        MeetingStore &store = MeetingStore::shared();
        // The shared store may list it from an earlier test already.
        (void)store.createFolder(QStringLiteral("Beta"));
        store.reload();

        m_view = textView(R"(
import QtQuick
import Norvane.Theme
import Norvane.Window
Rectangle {
    property alias view: contentModel
    property alias sidebar: bar
    color: ThemeManager.sidebar
    ContentViewModel { id: contentModel }
    Sidebar { id: bar; anchors.fill: parent; view: contentModel }
}
)",
            QSize(300, 1000),
            {},
            QQuickView::SizeRootObjectToView);
        ASSERT_TRUE(m_view->rootObject());
        m_view->setPosition(0, 0);
        window = m_view->rootObject()->property("view").value<ContentViewModel *>();
        ASSERT_TRUE(window);
        window->setExpandedFolders(store.folders());
        ASSERT_TRUE(showAndWait(*m_view));
    }

    // The visible row item of that object name whose row has `value` under `role`.
    QQuickItem *rowItem(const char *name, const char *role, const QString &value) const
    {
        for (QQuickItem *item : itemsNamed(m_view->rootObject(), QString::fromLatin1(name))) {
            QObject *row = nullptr;
            for (QQuickItem *up = item->parentItem(); up && !row; up = up->parentItem())
                row = up->property("row").value<QObject *>();
            if (row && row->property(role).toString() == value && item->isVisible())
                return item;
        }
        return nullptr;
    }
    static QPoint centre(QQuickItem *item) { return QmlKit::centre(item).toPoint(); }
    static std::optional<QString> projectOf(const QString &id)
    {
        for (const Meeting &m : MeetingStore::shared().meetings())
            if (m.id == id)
                return m.folderName;
        return std::nullopt;
    }

    bool deliver(QEvent::Type type, const QPoint &at, QMimeData *data);

    ContentViewModel *window = nullptr;
};

// The window system hands a drop to the window as drag events with the dragged text, whether
// it comes from this sidebar or from another application.
bool SidebarQmlTest::deliver(QEvent::Type type, const QPoint &at, QMimeData *data)
{
    if (type == QEvent::Drop) {
        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view.get(), &drop);
        return drop.isAccepted();
    }
    if (type == QEvent::DragLeave) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_view.get(), &leave);
        return true;
    }
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier, type);
    QCoreApplication::sendEvent(m_view.get(), &move);
    return move.isAccepted();
}

TEST_F(SidebarQmlTest, AMeetingDraggedOntoAProjectMovesIntoIt)
{
    QQuickItem *source = rowItem("meetingRow", "meetingID", kLoose);
    QQuickItem *target = rowItem("projectRow", "project", QStringLiteral("Beta"));
    QQuickItem *root = named("rootHeader");
    ASSERT_TRUE(source && target && root);
    window->setDraggingFolder(QStringLiteral("Acme")); // left by a cancelled project drag

    // Pressing and moving on the row starts its drag with the meeting's id as the text.
    const QPoint from = centre(source);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(m_view.get(), from + QPoint(0, step * 8));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 48));
    EXPECT_EQ(source->property("payload").toString(), kLoose);
    EXPECT_TRUE(window->draggingFolder().isEmpty());

    // Over the project the row lights up (a meeting: no insertion mark), and the drop files it.
    QObject *row = target->parentItem()->property("row").value<QObject *>();
    auto data = std::make_unique<QMimeData>();
    data->setText(source->property("payload").toString());
    const QPoint to = centre(target);
    EXPECT_TRUE(deliver(QEvent::DragEnter, to, data.get()));
    deliver(QEvent::DragMove, to + QPoint(2, 0), data.get());
    EXPECT_EQ(window->dropTargetFolder(), QStringLiteral("Beta"));
    EXPECT_TRUE(row->property("dropTarget").toBool());
    EXPECT_FALSE(row->property("insertionMark").toBool());
    EXPECT_TRUE(deliver(QEvent::Drop, to, data.get()));
    EXPECT_TRUE(window->dropTargetFolder().isEmpty());
    EXPECT_TRUE(waitUntil([] { return projectOf(kLoose) == QStringLiteral("Beta"); }));

    // Text from elsewhere that names no meeting is taken and does nothing.
    auto foreign = std::make_unique<QMimeData>();
    foreign->setText(QStringLiteral("<b>testo</b> da un'altra applicazione"));
    const QPoint onRoot = centre(named("rootHeader"));
    EXPECT_TRUE(deliver(QEvent::DragEnter, onRoot, foreign.get()));
    EXPECT_TRUE(window->dropTargetRoot());
    EXPECT_TRUE(deliver(QEvent::Drop, onRoot, foreign.get()));
    EXPECT_FALSE(window->dropTargetRoot());

    // The Acme meeting dropped on "Registrazioni" leaves its project.
    auto acme = std::make_unique<QMimeData>();
    acme->setText(kInAcme);
    EXPECT_TRUE(deliver(QEvent::DragEnter, onRoot, acme.get()));
    EXPECT_TRUE(deliver(QEvent::Drop, onRoot, acme.get()));
    EXPECT_TRUE(waitUntil([] { return projectOf(kInAcme) == std::nullopt; }));
    EXPECT_EQ(projectOf(kLoose), QStringLiteral("Beta"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(SidebarQmlTest, ThePillShowsWhileASessionRunsAndLeadsToItsMeeting)
{
    QQuickItem *pill = named("livePill");
    ASSERT_TRUE(pill);
    EXPECT_FALSE(pill->isVisible());
    const qreal listTop = named("sidebarList")->mapToScene(QPointF(0, 0)).y();

    startRecording(kInAcme);
    model->setElapsed(3725);
    ASSERT_TRUE(waitUntil([&] { return pill->isVisible(); }));
    EXPECT_EQ(named("pillTime")->property("text").toString(), QStringLiteral("62:05"));
    EXPECT_EQ(named("pillStatus")->property("text").toString(), QStringLiteral("Registrazione in corso"));
    EXPECT_EQ(named("recordButton")->property("text").toString(), QStringLiteral("Ferma e trascrivi"));
    EXPECT_FALSE(named("newNoteButton")->isEnabled());
    // The list moves down to make room, and back when the session ends.
    EXPECT_TRUE(waitUntil([&] { return named("sidebarList")->mapToScene(QPointF(0, 0)).y() > listTop; }));

    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre(pill));
    EXPECT_EQ(window->routing()->sel(), Selection::meeting(kInAcme));

    endSession();
    EXPECT_TRUE(waitUntil([&] { return !pill->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return named("sidebarList")->mapToScene(QPointF(0, 0)).y() == listTop; }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The ring of the row the arrows stand on goes where a click or a page's choice went: no row
// chosen earlier keeps it, and the arrows go on from the row chosen.
TEST_F(SidebarQmlTest, TheKeyboardRingFollowsTheRowChosen)
{
    QQuickItem *list = named("sidebarList");
    ASSERT_TRUE(list);
    list->forceActiveFocus();
    const auto ringed = [&] {
        auto *row = list->property("currentItem").value<QObject *>();
        return row && row->property("current").toBool() ? row->property("title").toString() : QString();
    };
    ASSERT_FALSE(ringed().isEmpty());

    QQuickItem *actions = rowItem("sectionRow", "title", QStringLiteral("Azioni"));
    ASSERT_TRUE(actions);
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre(actions));
    list->forceActiveFocus();
    EXPECT_TRUE(waitUntil([&] { return ringed() == QStringLiteral("Azioni"); })) << ringed().toStdString();

    window->routing()->openMeeting(kLoose);
    EXPECT_TRUE(waitUntil([&] { return ringed() == QStringLiteral("Senza progetto"); })) << ringed().toStdString();
    int ringedRows = 0;
    for (QQuickItem *item : itemsNamed(m_view->rootObject(), QStringLiteral("sectionRow")))
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
            if (up->property("current").toBool()) {
                ++ringedRows;
                break;
            }
    EXPECT_EQ(ringedRows, 0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(SidebarQmlTest, TypingInTheSearchFieldShowsResultsAndTheClearButton)
{
    QQuickItem *field = named("searchField");
    QQuickItem *clear = named("clearSearch");
    ASSERT_TRUE(field && clear);
    EXPECT_FALSE(clear->isVisible());
    field->forceActiveFocus();
    QTest::keyClick(m_view.get(), Qt::Key_Z);
    EXPECT_EQ(window->searchText(), QStringLiteral("z"));
    EXPECT_TRUE(clear->isVisible());
    ASSERT_TRUE(waitUntil([&] { return rowItem("hintText", "kind", QStringLiteral("noResults")) != nullptr; }));
    EXPECT_EQ(rowItem("sectionRow", "kind", QStringLiteral("section")), nullptr);

    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre(clear));
    EXPECT_TRUE(window->searchText().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(waitUntil([&] { return rowItem("sectionRow", "kind", QStringLiteral("section")) != nullptr; }));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

} // namespace
