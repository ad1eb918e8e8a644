/*
 * Tests the live output pane twice: its model alone, then the QML file that shows it. Notes,
 * transcript and view mode go in, and the model derives the text in view, the kind of content and
 * whether copying is offered. A choice of mode goes out as a signal, and the mode changes only
 * when the owner sets it. The theme is a shared object that outlives a test, so the tests that
 * change its text size put the earlier one back.
 */
#include "ui/detail/LiveOutputPaneModel.h"
#include "ui/theme/ThemeManager.h"

#include "tests/ui/QmlTestKit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Refers to the plugins of statically linked QML modules, so that the linker keeps them and the
// engine finds their types.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)

namespace {

using Content = LiveOutputPaneModel::Content;
// Plain ints, because the mode travels as an int through the setter, the signal and the QML
// property.
constexpr int notes = LiveOutputPaneModel::NotesMode;
constexpr int transcript = LiveOutputPaneModel::TranscriptMode;

TEST(LiveOutputPaneModelTest, TextInViewByNoteTranscriptAndViewMode)
{
    // The rule behind the rows: a note with something other than white space is shown while the
    // mode is notes; otherwise the transcript is, and an empty transcript gives the placeholder.
    // So the note " \n\t\n " in notes mode yields "Testo", while a real note in transcript mode
    // with no transcript yields the placeholder, not the note.
    const struct {
        const char *name;
        QString notes;
        QString transcript;
        int viewMode;
        bool hasNotes;
        QString current;
        Content content;
    } cases[] = {
        {"nothing yet", {}, {}, notes, false, {}, Content::Placeholder},
        {"live transcript",
            {},
            QStringLiteral("Buongiorno"),
            notes,
            false,
            QStringLiteral("Buongiorno"),
            Content::Text},
        {"blank note counts as none",
            QStringLiteral(" \n\t\n "),
            QStringLiteral("Testo"),
            notes,
            false,
            QStringLiteral("Testo"),
            Content::Text},
        {"note chosen",
            QStringLiteral("# Nota\n"),
            QStringLiteral("Testo"),
            notes,
            true,
            QStringLiteral("# Nota\n"),
            Content::Note},
        {"transcript chosen",
            QStringLiteral("# Nota"),
            QStringLiteral("Testo"),
            transcript,
            true,
            QStringLiteral("Testo"),
            Content::Text},
        {"transcript chosen but empty", QStringLiteral("# Nota"), {}, transcript, true, {}, Content::Placeholder},
        {"spaces are text, untrimmed", {}, QStringLiteral("   "), notes, false, QStringLiteral("   "), Content::Text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LiveOutputPaneModel model;
        model.setNotes(c.notes);
        model.setTranscript(c.transcript);
        model.setViewMode(c.viewMode);
        EXPECT_EQ(model.hasNotes(), c.hasNotes);
        EXPECT_EQ(model.currentText(), c.current);
        EXPECT_EQ(model.content(), c.content);
        // Copying depends on the text being non-empty, not on its being visible: three spaces
        // still offer the button, and the placeholder does not.
        EXPECT_EQ(model.showsCopy(), !c.current.isEmpty());
    }
}

TEST(LiveOutputPaneModelTest, CopyReplacesTheClipboardWithExactlyTheTextInView)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto *before = new QMimeData;
    // The old content carries HTML as well as text: a copy that replaced only the text would leave
    // the HTML for rich editors to paste.
    before->setHtml(QStringLiteral("<b>vecchio</b>"));
    before->setText(QStringLiteral("vecchio"));
    clipboard->setMimeData(before);

    LiveOutputPaneModel model;
    model.setNotes(QStringLiteral("\n# Nota\n- [ ] Fare  \n"));
    model.setTranscript(QStringLiteral("Trascrizione"));
    model.copy();
    // The leading line break and the spaces before the last one survive, so the copy is the note
    // as written, neither trimmed nor rendered.
    EXPECT_EQ(clipboard->text(), QStringLiteral("\n# Nota\n- [ ] Fare  \n"));
    EXPECT_FALSE(clipboard->mimeData()->hasHtml());

    model.setViewMode(transcript);
    model.copy();
    EXPECT_EQ(clipboard->text(), u"Trascrizione");
}

TEST(LiveOutputPaneModelTest, ChoosingAModeAsksTheOwnerAndSizesFollowTheTheme)
{
    LiveOutputPaneModel model;
    QSignalSpy chosen(&model, &LiveOutputPaneModel::viewModeChosen);
    model.choose(transcript);
    model.choose(7); // no such mode
    // An assertion that stops the test, since the next line reads the first signal. A count of one
    // also proves that mode 7 sent nothing.
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), transcript);
    EXPECT_EQ(model.viewMode(), notes); // the owner's binding changes it, not the pane

    // Sizes scale from the 14 of Medium: 14 × 0.9 = 12.6 and 14 × 1.22 = 17.08. They are fractions
    // here and become whole numbers only as pixel sizes.
    EXPECT_DOUBLE_EQ(LiveOutputPaneModel::bodySize(TextSize::Small), 12.6);
    EXPECT_DOUBLE_EQ(LiveOutputPaneModel::bodySize(TextSize::Large), 17.08);
    ThemeManager &theme = ThemeManager::shared();
    const TextSize was = theme.textSize();
    QSignalSpy sizes(&model, &LiveOutputPaneModel::bodyPixelSizeChanged);
    // Medium may already be the current size, in which case this step need not signal. The step to
    // XLarge moves 14 to 21, so at least one signal is certain and an exact count is not.
    theme.setTextSize(TextSize::Medium);
    EXPECT_EQ(model.bodyPixelSize(), 14);
    theme.setTextSize(TextSize::XLarge);
    EXPECT_EQ(model.bodyPixelSize(), 21);
    EXPECT_GE(sizes.count(), 1);
    theme.setTextSize(was);
}

class LiveOutputPaneQmlTest : public QmlTest<>
{
protected:
    QQuickItem *show() { return showFile(QStringLiteral("Norvane/Detail/LiveOutputPane.qml"), QSize(600, 400)); }
};

TEST_F(LiveOutputPaneQmlTest, PlaceholderThenTranscriptThenNoteWithItsPicker)
{
    // With no property set the pane has neither note nor transcript, so there is nothing to pick
    // between and nothing to copy.
    QQuickItem *pane = show();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(shown("listening"));
    EXPECT_TRUE(shown("liveLabel"));
    EXPECT_FALSE(shown("viewPicker"));
    EXPECT_FALSE(shown("copyButton"));

    // The transcript grows: text in place of the placeholder, in the theme's body size.
    ThemeManager &theme = ThemeManager::shared();
    const TextSize was = theme.textSize();
    theme.setTextSize(TextSize::Medium);
    pane->setProperty("transcript", QStringLiteral("Buongiorno a tutti"));
    // Lets work queued by the property change finish before the items are looked up.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("listening"));
    ASSERT_TRUE(shown("plainText"));
    EXPECT_EQ(item("plainText")->property("text").toString(), u"Buongiorno a tutti");
    EXPECT_EQ(item("plainText")->property("font").value<QFont>().pixelSize(), 14);
    theme.setTextSize(TextSize::Large);
    // The 17.08 of Large becomes 17, as a font's pixel size is an integer. No events are processed
    // first: the binding follows the theme at once.
    EXPECT_EQ(item("plainText")->property("font").value<QFont>().pixelSize(), 17);
    theme.setTextSize(was);
    EXPECT_TRUE(shown("copyButton"));

    // The note arrives: the picker replaces the label and the note shows.
    const QString note = QStringLiteral("# Budget\n<b>non html</b>\n- [ ] Chiamare Anna");
    // One line for each thing the renderer must treat differently: a heading, markup that must
    // stay literal, and a to-do.
    pane->setProperty("notes", note);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("viewPicker"));
    EXPECT_FALSE(shown("liveLabel"));
    ASSERT_TRUE(shown("noteText"));
    EXPECT_EQ(item("noteText")->property("text").toString(), note);
    // The note renderer draws it: the heading without its mark, the tag as the text it is, and
    // the to-do without any control that would change the session's note.
    QStringList rowTexts;
    for (QQuickItem *row : itemsNamed(item("noteText"), QStringLiteral("rowText"))) {
        rowTexts.append(row->property("text").toString());
        // With any other format the tag could be interpreted and vanish from the row.
        EXPECT_EQ(row->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_TRUE(row->property("selectByMouse").toBool());
    }
    EXPECT_EQ(rowTexts, (QStringList{u"Budget"_qs, u"<b>non html</b>"_qs, u"Chiamare Anna"_qs}));
    const QList<QQuickItem *> checks = itemsNamed(item("noteText"), QStringLiteral("todoCheck"));
    // Stops here if the count is wrong, because taking the first item of an empty list is not
    // allowed.
    ASSERT_EQ(checks.size(), 1);
    EXPECT_FALSE(checks.first()->isEnabled());

    // A segment asks the owner; the owner's answer switches the text.
    QSignalSpy edited(pane, SIGNAL(viewModeEdited(int)));
    auto *paneModel = pane->property("model").value<LiveOutputPaneModel *>();
    ASSERT_TRUE(paneModel);
    paneModel->choose(transcript);
    ASSERT_EQ(edited.count(), 1);
    // The test plays the owner: choosing only sent the signal, and this assignment is what turns
    // the pane to the transcript.
    pane->setProperty("viewMode", transcript);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("plainText"));
    EXPECT_EQ(item("viewPicker")->property("selection").toInt(), transcript);
    // In transcript mode an empty transcript brings the placeholder back even though a note
    // exists. The picker stays, since it depends on the note and is the way back to it.
    pane->setProperty("transcript", QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("listening"));
    EXPECT_TRUE(shown("viewPicker"));
    EXPECT_FALSE(shown("copyButton"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

} // namespace
