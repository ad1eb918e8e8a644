#include "ui/notes/NoteRenderModel.h"
#include "ui/theme/ThemeManager.h"

#include "tests/ui/QmlTestKit.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

// The mouse helpers for windows, not widgets: this program runs a QGuiApplication.
#undef QT_WIDGETS_LIB
#include <QTest>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)

namespace {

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

class MarkdownNotesQmlTest : public QmlTest<>
{
protected:
    void TearDown() override
    {
        m_view.reset();
        ThemeManager::shared().setTextSize(TextSize::Medium);
        QmlTest::TearDown();
    }

    QQuickItem *show(const QByteArray &properties)
    {
        m_view = textView("import QtQuick\nimport Norvane.Notes\nMarkdownNotes {\n width: 700\n" + properties + "\n}",
            QSize(720, 900),
            {{QStringLiteral("text"), QString::fromUtf8(s_note)}});
        if (!m_view->rootObject())
            return nullptr;
        EXPECT_TRUE(showAndWait(*m_view));
        return m_view->rootObject();
    }

    // The row item of a line.
    static QQuickItem *rowOf(QQuickItem *notes, int line)
    {
        for (QQuickItem *row : itemsNamed(notes, QStringLiteral("noteRow"))) {
            if (row->property("line").toInt() == line)
                return row;
        }
        return nullptr;
    }

    static QQuickItem *named(QQuickItem *below, const char *name)
    {
        return itemNamed(below, QString::fromLatin1(name));
    }

    // The visible item of that name anywhere in the window (popups included).
    QQuickItem *onScreen(const char *name) const
    {
        for (QQuickItem *item : itemsNamed(m_view->contentItem(), QString::fromLatin1(name))) {
            if (item->isVisible() && item->width() > 0)
                return item;
        }
        return nullptr;
    }

    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isVisible());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centre(item).toPoint());
    }

    void hover(QQuickItem *item) { QTest::mouseMove(m_view.get(), centre(item).toPoint()); }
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
    // A to-do's time is its chip among its controls; a paragraph's stands in its text, where
    // it was written, without its brackets.
    EXPECT_TRUE(named(rowOf(notes, 3), "timeChip")->isVisible());
    EXPECT_FALSE(named(rowOf(notes, 8), "timeChip"));
    EXPECT_EQ(named(rowOf(notes, 8), "rowText")->property("text").toString().remove(u'\u202F'),
        QStringLiteral("Ne parliamo 12:30 domani"));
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
    // The chip inside the paragraph's text plays from its own second.
    QQuickItem *paragraph = named(rowOf(notes, 8), "rowText");
    ASSERT_TRUE(paragraph);
    const int at = int(paragraph->property("text").toString().indexOf(QStringLiteral("12:30"))) + 2;
    QRectF place;
    QMetaObject::invokeMethod(paragraph, "positionToRectangle", Q_RETURN_ARG(QRectF, place), Q_ARG(int, at));
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, paragraph->mapToScene(place.center()).toPoint());
    ASSERT_EQ(seeks.count(), 2);
    EXPECT_EQ(seeks[1][0].toDouble(), 750.0);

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
    click(onScreen("clearOwner")); // "Didar" is the current owner: the picker offers clearing it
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
    ASSERT_TRUE(waitUntil([&] { return (confirm = onScreen("confirmDelete")) != nullptr; }));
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
    ASSERT_TRUE(waitUntil([&] { return (remove = onScreen("removeDue")) != nullptr; }));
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
    ASSERT_TRUE(waitUntil([&] { return (done = onScreen("commitDue")) != nullptr; }));
    EXPECT_FALSE(onScreen("removeDue"));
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

// The to-do whose controls show is the one under the pointer, also when the rows change under a
// still pointer, and none once the pointer has left the note.
TEST_F(MarkdownNotesQmlTest, HoverControlsFollowTheRowUnderThePointer)
{
    QQuickItem *notes = show("toggleEnabled: true; dueEnabled: true; deleteEnabled: true; ownerEnabled: true");
    ASSERT_TRUE(notes);
    auto *model = notes->property("renderModel").value<NoteRenderModel *>();
    ASSERT_TRUE(model);
    const QPoint pointer = centre(rowOf(notes, 3)).toPoint();
    QTest::mouseMove(m_view.get(), pointer);
    ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == 3; }));

    // The to-do under the pointer, or none: the line a row below the pointer now shows.
    auto underPointer = [&] {
        for (QQuickItem *row : itemsNamed(notes, QStringLiteral("noteRow"))) {
            const QRectF box = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            if (box.contains(pointer))
                return row->property("kind").toString() == u"todo" ? row->property("line").toInt() : -1;
        }
        return -1;
    };
    // Rows rebuilt under the still pointer: a line above shifts every row down.
    for (const char *above : {"Premessa\n", "Premessa\n- [ ] Prima cosa\n\n", ""}) {
        notes->setProperty("text", QString::fromUtf8(QByteArray(above) + s_note));
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == underPointer(); }))
            << above << ": hovered " << model->hoveredLine() << ", under the pointer " << underPointer();
    }
    EXPECT_EQ(model->hoveredLine(), 3);

    // On a heading, then out of the window: no row keeps its controls.
    QTest::mouseMove(m_view.get(), centre(rowOf(notes, 0)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == -1; }));
    QTest::mouseMove(m_view.get(), pointer);
    ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == 3; }));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_view.get(), &leave);
    ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == -1; }));
    EXPECT_FALSE(named(rowOf(notes, 3), "ownerButton")->isEnabled());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The due picker of a row low in the window opens above its chip, whole within the window,
// and Escape closes it without a change.
TEST_F(MarkdownNotesQmlTest, TheDuePickerOpensWhereItFitsAndEscapeClosesIt)
{
    QByteArray text;
    for (int i = 0; i < 14; ++i)
        text += "Riga " + QByteArray::number(i) + "\n";
    text += "- [ ] In fondo 📅 2025-03-14\n";
    // The window is taller than the note, as the page around it is.
    m_view = textView("import QtQuick\nimport Norvane.Notes\nItem {\n property alias text: inner.text\n"
                      " MarkdownNotes {\n id: inner\n objectName: \"notes\"\n width: 700\n dueEnabled: true\n }\n}",
        QSize(720, 900),
        {{QStringLiteral("text"), QString::fromUtf8(text)}});
    ASSERT_TRUE(m_view->rootObject());
    ASSERT_TRUE(showAndWait(*m_view, true));
    QQuickItem *notes = m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("notes"));
    ASSERT_TRUE(notes);
    QSignalSpy dues(notes, SIGNAL(setDueRequested(int, QVariant, bool)));
    QQuickItem *chip = named(rowOf(notes, 14), "dueChip");
    ASSERT_TRUE(chip);
    ASSERT_GT(centre(chip).y(), 900 / 2);
    click(chip);
    auto *popup = notes->findChild<QObject *>(QStringLiteral("datePopup"));
    ASSERT_TRUE(popup);
    QQuickItem *done = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (done = onScreen("commitDue")) != nullptr; }));
    auto *box = popup->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(box);
    const QRectF shown = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), 900);
    EXPECT_LT(shown.bottom(), centre(chip).y()); // above its chip
    const QRectF fatto = done->mapRectToScene(QRectF(0, 0, done->width(), done->height()));
    EXPECT_LE(fatto.bottom(), 900);

    press(m_view.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(dues.count(), 0);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// The pointer moved over the note as a hand moves it, a few pixels at a time over texts, chips
// and buttons: at every step the controls shown are those of the to-do under the pointer and
// no other, and a tooltip shown on one row is gone once the pointer is on another. In a host's
// column and as its own scroll view.
TEST_F(MarkdownNotesQmlTest, HoverControlsAndTipsFollowThePointerStepByStep)
{
    QByteArray note = "# Riunione\n## Azioni\n";
    for (int i = 0; i < 8; ++i)
        note += "- [ ] **Persona " + QByteArray::number(i) + "** – Compito numero " + QByteArray::number(i)
            + " da chiudere entro la settimana con il fornitore 📅 2025-03-1" + QByteArray::number(i) + "\n";
    for (const bool scrolls : {false, true}) {
        SCOPED_TRACE(scrolls ? "scrolls" : "in a column");
        m_view = textView(QByteArray("import QtQuick\nimport Norvane.Notes\nItem {\n property alias text: inner.text\n"
                                     " MarkdownNotes {\n id: inner\n objectName: \"notes\"\n width: 700\n")
                + (scrolls ? " height: 420\n scrolls: true\n inset: 20\n" : "")
                + " toggleEnabled: true; dueEnabled: true; deleteEnabled: true; ownerEnabled: true\n }\n}",
            QSize(720, 900),
            {{QStringLiteral("text"), QString::fromUtf8(note)}});
        ASSERT_TRUE(m_view->rootObject());
        ASSERT_TRUE(showAndWait(*m_view));
        QQuickItem *notes = m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("notes"));
        ASSERT_TRUE(notes);
        auto *model = notes->property("renderModel").value<NoteRenderModel *>();
        ASSERT_TRUE(model);

        // The to-do row whose box holds the point, or -1; and the rows whose controls show.
        const auto todoAt = [&](QPointF point) {
            for (QQuickItem *row : itemsNamed(notes, QStringLiteral("noteRow"))) {
                if (!row->isVisible() || row->property("kind").toString() != u"todo")
                    continue;
                // Half-open, as the list finds its rows: the pixel below a row is the gap after it.
                const QRectF box = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
                if (point.x() >= box.left() && point.x() < box.right() && point.y() >= box.top()
                    && point.y() < box.bottom())
                    return row->property("line").toInt();
            }
            return -1;
        };
        const auto showing = [&] {
            QList<int> lines;
            for (QQuickItem *row : itemsNamed(notes, QStringLiteral("noteRow"))) {
                QQuickItem *owner = named(row, "ownerButton");
                if (owner && owner->isVisible() && owner->opacity() > 0 && owner->isEnabled())
                    lines << row->property("line").toInt();
            }
            return lines;
        };
        const auto tipsShown = [&] {
            int shown = 0;
            for (QQuickItem *item : itemsNamed(m_view->contentItem(), QStringLiteral("quickHelpTip")))
                shown += item->isVisible() ? 1 : 0;
            return shown;
        };

        QSet<int> seen;
        const QRectF area = notes->mapRectToScene(QRectF(0, 0, notes->width(), std::min(notes->height(), 420.0)));
        // Over the text, then over the trailing controls of the rows.
        for (const qreal x : {120.0, 0.0}) {
            for (qreal y = area.top() + 2; y < area.bottom() - 2; y += 3) {
                QPointF at(x, y);
                if (x == 0.0) {
                    // Just right of the row's text, where its controls are.
                    const int line = todoAt(QPointF(120, y));
                    QQuickItem *row = nullptr;
                    for (QQuickItem *r : itemsNamed(notes, QStringLiteral("noteRow")))
                        row = r->property("line").toInt() == line ? r : row;
                    QQuickItem *owner = row ? named(row, "ownerButton") : nullptr;
                    if (!owner)
                        continue;
                    at = QPointF(centre(owner).x(), y);
                }
                QTest::mouseMove(m_view.get(), at.toPoint());
                const int under = todoAt(at);
                ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == under; }))
                    << "at " << at.y() << ": hovered " << model->hoveredLine() << ", under the pointer " << under;
                const QList<int> expected = under >= 0 ? QList<int>{under} : QList<int>{};
                ASSERT_EQ(showing(), expected) << "at " << at.y();
                EXPECT_LE(tipsShown(), 1) << "at " << at.y();
                if (under >= 0)
                    seen.insert(under);
            }
        }
        EXPECT_GE(seen.size(), scrolls ? 4 : 8);

        // A tip shown on the delete button of one row goes when the pointer moves to another row.
        QQuickItem *first = nullptr;
        QQuickItem *second = nullptr;
        for (QQuickItem *row : itemsNamed(notes, QStringLiteral("noteRow"))) {
            if (row->property("line").toInt() == 2)
                first = row;
            if (row->property("line").toInt() == 3)
                second = row;
        }
        ASSERT_TRUE(first && second);
        QTest::mouseMove(m_view.get(), centre(first).toPoint());
        ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == 2; }));
        QQuickItem *remove = named(first, "deleteButton");
        ASSERT_TRUE(remove);
        QTest::mouseMove(m_view.get(), centre(remove).toPoint());
        ASSERT_TRUE(waitUntil([&] { return tipsShown() == 1; }));
        QTest::mouseMove(m_view.get(), QPoint(120, int(centre(second).y())));
        ASSERT_TRUE(waitUntil([&] { return model->hoveredLine() == 3; }));
        EXPECT_TRUE(waitUntil([&] { return tipsShown() == 0; }));
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
        m_view.reset();
    }
}
