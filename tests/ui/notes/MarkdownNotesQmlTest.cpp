#include "ui/notes/NoteRenderModel.h"
#include "ui/theme/ThemeManager.h"

#include "tests/support/TestEnv.h"

#include <QMutex>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// The mouse helpers for windows, not widgets: this program runs a QGuiApplication.
#undef QT_WIDGETS_LIB
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)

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

// Every row kind, blank lines and CRLF ends: lines 0 to 9.
const QByteArray s_note = "# Riunione budget\r\n"
                          "\r\n"
                          "## Azioni\r\n"
                          "- [ ] **Didar** – Inviare il report ⏳ 📅 2025-03-14 [3:15]\r\n"
                          "\r\n"
                          "- [x] Chiudere il contratto\r\n"
                          "### Note\r\n"
                          "- Un punto\r\n"
                          "Ne parliamo [12:30] domani\r\n"
                          "- [ ] ⏳\n";

class MarkdownNotesQmlTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        s_warnings.clear();
        s_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        m_view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qInstallMessageHandler(s_previous);
        ThemeManager::shared().setTextSize(TextSize::Medium);
        NorvaneTest::TearDown();
    }

    static QStringList warnings()
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }

    struct Closer {
        void operator()(QQuickView *view) const
        {
            view->close();
            QCoreApplication::processEvents();
            delete view;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };

    QQuickItem *show(const QByteArray &properties)
    {
        m_view.reset(new QQuickView);
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->engine()->rootContext()->setContextProperty(QStringLiteral("fixtureNote"), QString::fromUtf8(s_note));
        QQmlComponent component(m_view->engine());
        component.setData("import QtQuick\nimport Norvane.Notes\nMarkdownNotes {\n width: 700\n text: fixtureNote\n"
                + properties + "\n}",
            QUrl(QStringLiteral("qrc:/test.qml")));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        m_view->setContent(QUrl(), nullptr, item);
        m_view->resize(720, 900);
        bool swapped = false;
        const auto drawn
            = QObject::connect(m_view.get(), &QQuickWindow::frameSwapped, m_view.get(), [&] { swapped = true; });
        m_view->show();
        EXPECT_TRUE(waitUntil([&] { return swapped; }));
        QObject::disconnect(drawn);
        return item;
    }

    // Every item of that name in the visual tree below `root`.
    static QList<QQuickItem *> all(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> found;
        if (!root)
            return found;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                found.append(child);
            found += all(child, name);
        }
        return found;
    }

    // The row item of a line.
    static QQuickItem *rowOf(QQuickItem *notes, int line)
    {
        for (QQuickItem *row : all(notes, QStringLiteral("noteRow"))) {
            if (row->property("line").toInt() == line)
                return row;
        }
        return nullptr;
    }

    static QQuickItem *named(QQuickItem *below, const char *name)
    {
        const QList<QQuickItem *> found = all(below, QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.first();
    }

    // The visible item of that name anywhere in the window (popups included).
    QQuickItem *shown(const char *name) const
    {
        for (QQuickItem *item : all(m_view->contentItem(), QString::fromLatin1(name))) {
            if (item->isVisible() && item->width() > 0)
                return item;
        }
        return nullptr;
    }

    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isVisible());
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    void hover(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseMove(m_view.get(), centre.toPoint());
    }

    std::unique_ptr<QQuickView, Closer> m_view;
};

} // namespace

TEST_F(MarkdownNotesQmlTest, RendersEveryRowKindWithoutWarnings)
{
    QQuickItem *notes = show("seekEnabled: true");
    ASSERT_TRUE(notes);
    auto *model = notes->property("renderModel").value<NoteRenderModel *>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->rowCount(), 8);
    QList<int> lines;
    for (int line = 0; line < 10; ++line) {
        if (rowOf(notes, line))
            lines << line;
    }
    EXPECT_EQ(lines, (QList<int>{0, 2, 3, 5, 6, 7, 8, 9}));
    // Time chips where a time was found; the paragraph shows its text without it.
    EXPECT_TRUE(named(rowOf(notes, 8), "timeChip")->isVisible());
    EXPECT_TRUE(named(rowOf(notes, 3), "timeChip")->isVisible());
    EXPECT_EQ(named(rowOf(notes, 8), "rowText")->property("text").toString(), QStringLiteral("Ne parliamo domani"));
    // "- [ ] ⏳" is no action for the store: a bullet, without a checkbox.
    EXPECT_FALSE(named(rowOf(notes, 9), "todoCheck"));
    EXPECT_EQ(named(rowOf(notes, 9), "rowText")->property("text").toString(), QStringLiteral("[ ] ⏳"));
    EXPECT_TRUE(named(rowOf(notes, 3), "stateChip")->isVisible());
    EXPECT_TRUE(named(rowOf(notes, 3), "dueChip")->isVisible());
    EXPECT_FALSE(named(rowOf(notes, 3), "ownerButton")->isVisible()); // no owner request given
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(MarkdownNotesQmlTest, ControlsCallWithTheLineOfTheirRow)
{
    QQuickItem *notes = show("toggleEnabled: true; dueEnabled: true; deleteEnabled: true; ownerEnabled: true\n"
                             "seekEnabled: true; ownerNames: [\"Anna\", \"Bea\"]");
    ASSERT_TRUE(notes);
    QSignalSpy toggles(notes, SIGNAL(toggleTodoRequested(int)));
    QSignalSpy owners(notes, SIGNAL(setOwnerRequested(int, QVariant)));
    QSignalSpy deletes(notes, SIGNAL(deleteTodoRequested(int)));
    QSignalSpy seeks(notes, SIGNAL(seekRequested(double)));

    click(named(rowOf(notes, 5), "todoCheck"));
    ASSERT_EQ(toggles.count(), 1);
    EXPECT_EQ(toggles[0][0].toInt(), 5);

    click(named(rowOf(notes, 3), "timeChip"));
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks[0][0].toDouble(), 195.0);

    // Hover buttons are there, transparent and disabled, until the pointer is on the row.
    QQuickItem *owner = named(rowOf(notes, 3), "ownerButton");
    ASSERT_TRUE(owner);
    hover(rowOf(notes, 0));
    ASSERT_TRUE(waitUntil([&] { return !owner->isEnabled(); }));
    EXPECT_EQ(owner->opacity(), 0.0);
    EXPECT_FALSE(owner->isEnabled());
    hover(rowOf(notes, 3));
    ASSERT_TRUE(waitUntil([&] { return owner->isEnabled(); }));
    EXPECT_EQ(owner->opacity(), 1.0);
    click(owner);
    auto *model = notes->property("renderModel").value<NoteRenderModel *>();
    EXPECT_EQ(model->ownerPickerLine(), 3);
    auto *popup = notes->findChild<QObject *>(QStringLiteral("ownerPopup"));
    ASSERT_TRUE(popup);
    ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
    click(shown("clearOwner")); // "Didar" is the current owner: the picker offers clearing it
    ASSERT_EQ(owners.count(), 1);
    EXPECT_EQ(owners[0][0].toInt(), 3);
    EXPECT_TRUE(owners[0][1].isNull());
    EXPECT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(model->ownerPickerLine(), -1);

    // The delete button only asks; the confirmation deletes.
    hover(rowOf(notes, 5));
    QQuickItem *remove = named(rowOf(notes, 5), "deleteButton");
    ASSERT_TRUE(waitUntil([&] { return remove->isEnabled(); }));
    click(remove);
    EXPECT_EQ(model->deleteConfirmLine(), 5);
    EXPECT_EQ(deletes.count(), 0);
    QQuickItem *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = shown("confirmDelete")) != nullptr; }));
    click(confirm);
    ASSERT_EQ(deletes.count(), 1);
    EXPECT_EQ(deletes[0][0].toInt(), 5);
    EXPECT_EQ(model->deleteConfirmLine(), -1);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(MarkdownNotesQmlTest, TheDatePopoverCommitsThroughTheRow)
{
    QQuickItem *notes = show("dueEnabled: true");
    ASSERT_TRUE(notes);
    QSignalSpy dues(notes, SIGNAL(setDueRequested(int, QVariant, bool)));
    click(named(rowOf(notes, 3), "dueChip"));
    QQuickItem *remove = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (remove = shown("removeDue")) != nullptr; }));
    click(remove);
    ASSERT_EQ(dues.count(), 1);
    EXPECT_EQ(dues[0][0].toInt(), 3);
    EXPECT_TRUE(dues[0][1].isNull());
    EXPECT_FALSE(dues[0][2].toBool());

    // A row without a date: today, without time and without "Rimuovi".
    hover(rowOf(notes, 5));
    QQuickItem *add = named(rowOf(notes, 5), "addDueButton");
    ASSERT_TRUE(waitUntil([&] { return add->isEnabled(); }));
    click(add);
    QQuickItem *done = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (done = shown("commitDue")) != nullptr; }));
    EXPECT_FALSE(shown("removeDue"));
    click(done);
    ASSERT_EQ(dues.count(), 2);
    EXPECT_EQ(dues[1][0].toInt(), 5);
    EXPECT_EQ(dues[1][1].toDateTime(), QDate::currentDate().startOfDay());
    EXPECT_FALSE(dues[1][2].toBool());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(MarkdownNotesQmlTest, TextSizesFollowTheTheme)
{
    for (const auto &[size, title] : {std::pair{TextSize::Small, 23.4}, {TextSize::XLarge, 39.0}}) {
        ThemeManager::shared().setTextSize(size);
        QQuickItem *notes = show("");
        ASSERT_TRUE(notes);
        const QFont font = named(rowOf(notes, 0), "rowText")->property("font").value<QFont>();
        EXPECT_NEAR(font.pixelSize(), title, 0.5);
    }
}
