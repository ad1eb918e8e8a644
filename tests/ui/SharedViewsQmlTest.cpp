#include "ui/theme/ManualActionStore.h"
#include "ui/theme/NewActionSheetModel.h"

#include "Core/base/Defaults.h"

#include "tests/ui/QmlTestKit.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)

namespace {

// Meetings and a write that succeeds or is refused, as the sheet's store.
class SheetStore : public ManualActionStore
{
public:
    QList<Meeting> list;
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

    QSignalSpy closing(sheet, SIGNAL(closeRequested()));
    QSignalSpy created(sheet, SIGNAL(created()));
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
    bar->setProperty("text", QStringLiteral("\n"));
    EXPECT_TRUE(send->isEnabled());
    bar->setProperty("busy", true);
    EXPECT_FALSE(send->isVisible());
    EXPECT_FALSE(field->isEnabled());
    bar->setProperty("busy", false);
    EXPECT_TRUE(send->isVisible());
    bar->setProperty("enabled", false);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(field->isEnabled());

    QQuickItem *clear = picker->findChild<QQuickItem *>(QStringLiteral("clearOwner"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    picker->setProperty("current", QStringLiteral("Carla"));
    picker->setProperty("hasCurrent", true);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(visibleNamed(picker, QStringLiteral("currentMark")), 0);
    picker->setProperty("current", QStringLiteral("anna"));
    EXPECT_EQ(visibleNamed(picker, QStringLiteral("currentMark")), 1);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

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
