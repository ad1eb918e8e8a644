/*
 * Loads the shared QML views through the QmlTest fixture and checks them from outside: properties
 * are set or keys and clicks sent, then the state of items found by object name is read back. Each
 * view is a local of its test, not the fixture's `m_view`, so lookups name the view and it closes
 * as the test body ends. Where a view needs a store or a file panel, the test supplies the
 * answers. The closing check on warnings() catches bindings that break without stopping the load.
 */
#include "ui/theme/FilePanel.h"
#include "ui/theme/ManualActionStore.h"
#include "ui/theme/NewActionSheetModel.h"
#include "ui/theme/NoteExporter.h"

#include "Core/base/Defaults.h"

#include "tests/ui/QmlTestKit.h"

#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

// Refers to the module's static plugin; without a reference the linker may drop it, and the import
// of Norvane.Theme would fail.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)

namespace {

// Meetings and a write that succeeds or is refused, as the sheet's store.
class SheetStore : public ManualActionStore
{
public:
    QList<Meeting> list;
    // The answer to every write, whatever its arguments. False at first, so that a test meets the
    // refusal before it sets this.
    bool accepts = false;
    int writes = 0;

    QList<Meeting> meetings() const override { return list; }
    QStringList knownNames(const std::optional<QString> &) const override { return {QStringLiteral("Anna")}; }
    bool addManualAction(const QString &,
        const Meeting &,
        const std::optional<QString> &,
        const std::optional<QDateTime> &,
        bool) override
    {
        ++writes;
        return accepts;
    }
};

class SharedViewsQmlTest : public QmlTest<>
{
protected:
    // Every visible item of that name below the item, delegates included.
    static int visibleNamed(QQuickItem *item, const QString &name)
    {
        const QList<QQuickItem *> named = itemsNamed(item, name);
        return int(std::ranges::count_if(named, [](const QQuickItem *found) { return found->isVisible(); }));
    }
};

} // namespace

// The text is entered once and Add used twice: refused, it makes one write, no closeRequested()
// and keeps the text; accepted, it emits closeRequested() and created() once each.
TEST_F(SharedViewsQmlTest, SheetAddsOnlyWhatTheStoreAcceptsAndStaysOpenOtherwise)
{
    auto view = show("NewActionSheet {}", QSize(440, 420));
    ASSERT_TRUE(view->rootObject());
    QQuickItem *sheet = view->rootObject();
    auto *model = sheet->property("model").value<NewActionSheetModel *>();
    ASSERT_TRUE(model);
    auto store = std::make_shared<SheetStore>();
    Meeting meeting;
    meeting.id = QStringLiteral("m1");
    meeting.title = QStringLiteral("Riunione budget");
    meeting.date = QDateTime(QDate(2026, 3, 3), QTime(10, 0));
    store->list = {meeting};
    model->setStore(store);
    // Called once the store is in place, and again below after the list changes, so that the model
    // takes up the meetings as they now are.
    model->appear();

    QQuickItem *add = child(*view, "addButton");
    QQuickItem *field = child(*view, "actionText");
    ASSERT_TRUE(add && field);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(add->isEnabled());
    field->setProperty("text", QStringLiteral(" \n \t"));
    EXPECT_FALSE(add->isEnabled());
    field->setProperty("text", QStringLiteral("Mandare il verbale"));
    EXPECT_TRUE(add->isEnabled());

    // Signals declared in QML have no C++ member to point to, hence the string form.
    QSignalSpy closing(sheet, SIGNAL(closeRequested()));
    QSignalSpy created(sheet, SIGNAL(created()));
    // Emits the button's signal directly, which would work on a disabled button too; that is why
    // isEnabled() is checked apart.
    QMetaObject::invokeMethod(add, "clicked");
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(closing.count(), 0); // refused: the sheet stays, with the text
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Mandare il verbale"));
    store->accepts = true;
    QMetaObject::invokeMethod(add, "clicked");
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(created.count(), 1);

    // No meeting at all keeps it disabled whatever is typed.
    store->list.clear();
    model->appear();
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(SharedViewsQmlTest, QuestionBarAndOwnerPickerFollowTheirState)
{
    auto view = show(R"(
Column {
    property alias bar: bar
    property alias picker: picker
    property int sent: 0
    width: 560
    AskInputBar { id: bar; width: 560; onSend: parent.sent++ }
    OwnerPicker { id: picker; names: ["Anna", "Bruno"] }
}
)",
        QSize(560, 500));
    ASSERT_TRUE(view->rootObject());
    auto *bar = view->rootObject()->property("bar").value<QQuickItem *>();
    auto *picker = view->rootObject()->property("picker").value<QQuickItem *>();
    QQuickItem *send = bar->findChild<QQuickItem *>(QStringLiteral("sendButton"));
    QQuickItem *field = bar->findChild<QQuickItem *>(QStringLiteral("questionField"));
    ASSERT_TRUE(send && field);
    EXPECT_GE(bar->height(), 150 + 24);

    EXPECT_FALSE(send->isEnabled());
    bar->setProperty("text", QStringLiteral("   "));
    EXPECT_FALSE(send->isEnabled());
    // A line break arms the button where spaces do not, unlike in the sheet above, where spaces,
    // line break and tab together leave it disabled.
    bar->setProperty("text", QStringLiteral("\n"));
    EXPECT_TRUE(send->isEnabled());
    bar->setProperty("busy", true);
    EXPECT_FALSE(send->isVisible());
    EXPECT_FALSE(field->isEnabled());
    bar->setProperty("busy", false);
    EXPECT_TRUE(send->isVisible());
    // The text is still the line break that armed the button, so what disables it here is the
    // bar's own `enabled`.
    bar->setProperty("enabled", false);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(field->isEnabled());

    QQuickItem *clear = picker->findChild<QQuickItem *>(QStringLiteral("clearOwner"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    // Carla is not among the names: there is an owner to clear but no row to mark.
    picker->setProperty("current", QStringLiteral("Carla"));
    picker->setProperty("hasCurrent", true);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(visibleNamed(picker, QStringLiteral("currentMark")), 0);
    // Matches "Anna" in the list without regard to case, so exactly one row is marked.
    picker->setProperty("current", QStringLiteral("anna"));
    EXPECT_EQ(visibleNamed(picker, QStringLiteral("currentMark")), 1);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// Nothing is clicked: a missing type fails the load in show(), and a binding that errs turns up
// among the warnings.
TEST_F(SharedViewsQmlTest, MeetingCardAndExportDialogsLoadWithoutWarnings)
{
    auto view = show(R"(
Column {
    width: 480
    MeetingCard { width: 480; showIncipit: true; meetingId: "none" }
    NoteExportDialogs { markdown: "# x"; name: "nota" }
}
)",
        QSize(480, 200));
    ASSERT_TRUE(view->rootObject());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// A single export says where it went, as the export of many notes does; a failed one says why.
TEST_F(SharedViewsQmlTest, ASavedExportSaysWhereItWent)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString target = folder.filePath(QStringLiteral("Budget.md"));
    // Takes `target` by reference, so that each path assigned later becomes the file panel's next
    // answer.
    FilePanel::setAnswerForTests([&](const FilePanel &) { return std::optional<QString>(target); });
    auto view = show(R"(
NoteExportDialogs { markdown: "# Budget\n- [ ] Offerta"; title: "Budget"; name: "Budget" }
)",
        QSize(480, 300));
    ASSERT_TRUE(view->rootObject());
    QObject *alert = view->rootObject()->findChild<QObject *>(QStringLiteral("exportAlert"));
    ASSERT_TRUE(alert);
    const std::pair<const char *, const char *> kinds[]
        = {{"exportMarkdown", "md"}, {"exportPdf", "pdf"}, {"exportWord", "rtf"}};
    for (const auto &[kind, extension] : kinds) {
        SCOPED_TRACE(kind);
        target = folder.filePath(QStringLiteral("Budget.") + QString::fromLatin1(extension));
        // An alert left open by the round before would satisfy the wait below at once.
        QMetaObject::invokeMethod(alert, "close");
        QMetaObject::invokeMethod(view->rootObject(), kind);
        ASSERT_TRUE(waitUntil([&] { return alert->property("visible").toBool(); }));
        EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Esportazione completata"));
        EXPECT_EQ(alert->property("text").toString(), NoteExporter::savedText(QUrl::fromLocalFile(target)));
        EXPECT_TRUE(QFile::exists(target));
    }
    // Into a folder that is not there: the failure, not the success.
    QMetaObject::invokeMethod(alert, "close");
    // Nothing creates the folder "manca" inside the temporary one, so the write has nowhere to go.
    target = folder.filePath(QStringLiteral("manca/Budget.md"));
    QMetaObject::invokeMethod(view->rootObject(), "exportMarkdown");
    ASSERT_TRUE(waitUntil([&] { return alert->property("visible").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), NoteExporter::failureTitle());
    QMetaObject::invokeMethod(alert, "close");
    // The answer is set on the class and refers to locals of this test, so it has to be gone
    // before they are.
    FilePanel::setAnswerForTests({});
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The owner picker's field, typed into as a person types: a name no one has yet is picked as
// typed with Return, and one the list holds is picked under the list's spelling.
TEST_F(SharedViewsQmlTest, AnOwnerTypedIntoThePickerIsPicked)
{
    auto view = show(R"(
OwnerPicker {
    property var got: []
    names: ["Anna Rossi", "Nicolò"]
    onPicked: name => got = got.concat([name])
}
)",
        QSize(260, 300));
    ASSERT_TRUE(view->rootObject());
    // show() does not ask for activation, and keys reach the focus item only in an active window.
    view->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return view->isActive(); }));
    QQuickItem *picker = view->rootObject();
    QQuickItem *field = picker->findChild<QQuickItem *>(QStringLiteral("ownerNameField"));
    ASSERT_TRUE(field);
    click(view.get(), centre(field));
    ASSERT_TRUE(field->hasActiveFocus());
    // No name in the list matches, so the row that offers the typed name appears and Return picks
    // "Giulia" as it stands.
    type(view.get(), QStringLiteral("Giulia"));
    EXPECT_EQ(visibleNamed(picker, QStringLiteral("useTypedOwner")), 1);
    press(view.get(), Qt::Key_Return);
    // Selects whatever the field still holds, so that the next name replaces it.
    press(view.get(), Qt::Key_A, Qt::ControlModifier);
    // Matches "Nicolò" despite the case and the missing accent: no row offers the typed name, and
    // the pick has the list's spelling.
    type(view.get(), QStringLiteral("nicolo"));
    EXPECT_EQ(visibleNamed(picker, QStringLiteral("useTypedOwner")), 0);
    press(view.get(), Qt::Key_Return);
    EXPECT_EQ(picker->property("got").toStringList(),
        (QStringList{QStringLiteral("Giulia"), QStringLiteral("Nicolò")}));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// A project of many people: the picker stays as tall as its bounded list, which scrolls to
// the last name, so that the popover around it fits in the window.
TEST_F(SharedViewsQmlTest, AnOwnerPickerOfManyNamesStaysShortAndScrolls)
{
    // Sixty names, "Persona 100" to "Persona 159", in a window far taller than the 420 allowed
    // below, so that the picker itself has to keep its height down.
    auto view = show(R"(
OwnerPicker {
    names: {
        const all = []
        for (let i = 0; i < 60; ++i)
            all.push("Persona " + (100 + i))
        return all
    }
}
)",
        QSize(260, 900));
    ASSERT_TRUE(view->rootObject());
    QQuickItem *picker = view->rootObject();
    QQuickItem *names = picker->findChild<QQuickItem *>(QStringLiteral("ownerNames"));
    ASSERT_TRUE(names);
    EXPECT_LE(names->height(), picker->property("maximumListHeight").toReal());
    EXPECT_LE(picker->height(), 420);
    EXPECT_TRUE(names->property("interactive").toBool());
    QQuickItem *last = nullptr;
    // A list view creates its delegates as they come near the visible part, and itemAtIndex()
    // gives null until then, so each try scrolls to the end again and lets the layout run.
    ASSERT_TRUE(waitUntil([&] {
        QMetaObject::invokeMethod(names, "positionViewAtEnd");
        settle();
        QMetaObject::invokeMethod(names,
            "itemAtIndex",
            Q_RETURN_ARG(QQuickItem *, last),
            Q_ARG(int, names->property("count").toInt() - 1));
        return last != nullptr;
    }));
    // The list offers its first forty names.
    EXPECT_EQ(last->property("name").toString(), QStringLiteral("Persona 139"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// A tip puts itself away when its host is pressed (what the press opens is not drawn beside a
// tip left standing), and the host still takes the press; back once the pointer came again.
TEST_F(SharedViewsQmlTest, ATipGoesAwayWhenItsHostIsPressed)
{
    auto view = show(R"(
Item {
    property alias help: help
    property int clicks: 0
    SoftButton {
        objectName: "host"
        x: 100; y: 100
        text: "Esporta"
        onClicked: parent.clicks++
        QuickHelp { id: help; text: "Esporta la nota" }
    }
}
)",
        QSize(400, 300));
    ASSERT_TRUE(view->rootObject());
    QQuickItem *host = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("host"));
    auto *help = view->rootObject()->property("help").value<QQuickItem *>();
    ASSERT_TRUE(host && help);
    const auto moveTo = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(view.get(), &move);
        settle();
    };
    moveTo(centre(host));
    ASSERT_TRUE(help->property("showing").toBool());
    click(view.get(), centre(host));
    settle();
    EXPECT_EQ(view->rootObject()->property("clicks").toInt(), 1);
    EXPECT_FALSE(help->property("showing").toBool());
    // (10, 10) lies outside the host, which starts at (100, 100): the pointer has to leave before
    // it can come again.
    moveTo(QPointF(10, 10));
    moveTo(centre(host));
    EXPECT_TRUE(help->property("showing").toBool());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The theme's menus colour their items, but a disabled one is drawn as disabled ("Sposta su" of
// the first project), and the marks of a choice keep every item's text in line.
TEST_F(SharedViewsQmlTest, MenuItemsLookDisabledWhenTheyAre)
{
    // Has to come before show(), which puts the imports in front of the text; MenuItem is from
    // this module.
    importModule("QtQuick.Controls.Basic");
    auto view = show(R"(
Item {
    property alias menu: menu
    property alias down: down
    property alias up: up
    ThemedMenu {
        id: menu
        MenuItem { id: down; text: "Sposta giù" }
        MenuItem { id: up; text: "Sposta su"; enabled: false }
    }
}
)",
        QSize(400, 300));
    ASSERT_TRUE(view->rootObject());
    QMetaObject::invokeMethod(view->rootObject()->property("menu").value<QObject *>(), "open");
    settle();
    // Reads the colour of the item's content. Without such a property both names would give the
    // same default QColor, and the first check below would fail.
    auto colourOf = [&](const char *name) {
        auto *item = view->rootObject()->property(name).value<QQuickItem *>();
        return item->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
    };
    EXPECT_NE(colourOf("down"), colourOf("up"));
    EXPECT_LT(colourOf("up").alphaF(), 0.5);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}
