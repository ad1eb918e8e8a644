#include "tests/ui/QmlTestKit.h"
#include "tests/ui/window/WindowFixture.h"
#include "ui/theme/ThemeManager.h"
#include "ui/window/LivePaneModel.h"
#include "ui/window/LiveWaveformItem.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

// The pane offscreen over a real recorder whose state the test publishes.
class LivePaneQmlTest : public QmlTest<WindowFixture>
{
protected:
    QQuickItem *show(bool sidebarHidden, QSize size = QSize(900, 860))
    {
        return showFile(QStringLiteral("Norvane/Window/LiveRecordingPane.qml"),
            size,
            {{QStringLiteral("sidebarHidden"), sidebarHidden}},
            QQuickView::SizeRootObjectToView,
            true);
    }
};

TEST_F(LivePaneQmlTest, EachPhaseShowsItsRowsWithoutWarnings)
{
    QQuickItem *pane = show(false);
    ASSERT_TRUE(pane);
    auto *paneModel = pane->property("model").value<LivePaneModel *>();
    ASSERT_TRUE(paneModel);
    EXPECT_EQ(paneModel->recorder(), model);

    // Starting: title, status, output pane only.
    model->setIsLiveSession(true);
    model->setIsStarting(true);
    model->setStatus(RecorderModel::startingText());
    settle();
    EXPECT_FALSE(shown("recordingDot"));
    EXPECT_FALSE(shown("pauseButton"));
    EXPECT_FALSE(shown("recordingGroup"));
    EXPECT_TRUE(shown("outputPane"));
    EXPECT_EQ(item("phaseTitle")->property("text").toString(), u"Elaborazione…");
    EXPECT_EQ(item("statusLine")->property("text").toString(), RecorderModel::startingText());

    // Recording with the sidebar shown: no stop control until the sidebar hides.
    model->setIsStarting(false);
    model->setIsRecording(true);
    model->setElapsed(125);
    model->setRecordingWarning(RecorderModel::noAudioWarning());
    settle();
    EXPECT_TRUE(shown("recordingDot"));
    EXPECT_TRUE(shown("pauseButton"));
    EXPECT_TRUE(shown("recordingGroup"));
    EXPECT_TRUE(shown("waveform"));
    EXPECT_TRUE(shown("notesEditor"));
    EXPECT_TRUE(shown("warningBanner"));
    EXPECT_FALSE(shown("outputPane"));
    EXPECT_FALSE(shown("stopButton"));
    pane->setProperty("sidebarHidden", true);
    settle();
    EXPECT_TRUE(shown("stopButton"));
    EXPECT_TRUE(shown("elapsed"));

    // Two source capsules that turn green as sound arrives.
    model->setMicActive(true);
    settle();
    int capsules = 0;
    QStringList states;
    for (QQuickItem *child : item("sourceTags")->childItems()) {
        if (child->objectName() != u"sourceTag")
            continue;
        ++capsules;
        states.append(child->findChild<QQuickItem *>(QStringLiteral("sourceState"))->property("text").toString());
    }
    EXPECT_EQ(capsules, 2);
    EXPECT_EQ(states, (QStringList{QStringLiteral("rilevato"), QStringLiteral("in attesa…")}));

    // Pause from the control itself.
    QMetaObject::invokeMethod(item("pauseButton"), "clicked");
    EXPECT_TRUE(model->isPaused());
    settle();
    EXPECT_EQ(item("phaseTitle")->property("text").toString(), u"In pausa");
    EXPECT_EQ(item("pauseButton")->property("text").toString(), u"Riprendi");

    // Transcribing, then writing the note: spinner and phase symbol, the output pane.
    model->setIsPaused(false);
    model->setIsStopping(true);
    model->setIsRecording(false);
    model->setIsTranscribing(true);
    model->setTranscript(QStringLiteral("Buongiorno a tutti"));
    settle();
    EXPECT_FALSE(shown("recordingDot"));
    EXPECT_FALSE(shown("stopButton"));
    EXPECT_TRUE(shown("phaseSymbol"));
    EXPECT_TRUE(shown("statusSpinner"));
    EXPECT_TRUE(shown("outputPane"));
    EXPECT_TRUE(shown("plainText"));
    model->setIsTranscribing(false);
    model->setIsGeneratingNotes(true);
    model->setNotes(QStringLiteral("# Budget\n- Preparare le cifre"));
    settle();
    EXPECT_TRUE(shown("phaseSymbol"));
    EXPECT_TRUE(shown("viewPicker"));
    EXPECT_TRUE(shown("noteText"));
    model->setIsGeneratingNotes(false);
    model->setRecordingWarning({});
    settle();
    EXPECT_FALSE(shown("statusSpinner"));
    EXPECT_FALSE(shown("warningBanner"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(LivePaneQmlTest, TypingWhileTheRecorderRepublishesKeepsCaretAndText)
{
    model->setLiveNotes(QStringLiteral("Ciao mondo"));
    startRecording({});
    ASSERT_TRUE(show(true));
    QQuickItem *editor = item("notesEditor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->property("text").toString(), u"Ciao mondo");
    editor->forceActiveFocus();
    editor->setProperty("cursorPosition", 4);

    // Each keystroke reaches the recorder; its echo (and any re-announcement of the same
    // text) leaves the caret where it is.
    for (const QChar key : QStringLiteral(", caro")) {
        type(m_view.get(), QString(key));
        Q_EMIT model->liveNotesChanged();
    }
    EXPECT_EQ(model->liveNotes(), u"Ciao, caro mondo");
    EXPECT_EQ(editor->property("text").toString(), u"Ciao, caro mondo");
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 10);

    // The recorder publishing a text of its own before and after the caret: spliced in, the
    // caret stays after what the user typed, and the next keystroke lands there.
    model->setLiveNotes(QStringLiteral("Titolo\nCiao, caro mondo"));
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 17);
    model->setLiveNotes(QStringLiteral("Titolo\nCiao, caro mondo\nfine"));
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 17);
    type(m_view.get(), QStringLiteral("!"));
    EXPECT_EQ(model->liveNotes(), u"Titolo\nCiao, caro! mondo\nfine");
    EXPECT_EQ(editor->property("text").toString(), model->liveNotes());
    EXPECT_EQ(editor->property("cursorPosition").toInt(), 18);

    // A new line typed with Shift+Return is kept as a line feed.
    press(m_view.get(), Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(model->liveNotes(), u"Titolo\nCiao, caro!\n mondo\nfine");
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST_F(LivePaneQmlTest, NotesTheEditorShowsDifferentlyAreNotRewrittenUntilEdited)
{
    // Line ends and no-break spaces as "mynotes.md" may hold them.
    const QString raw = QStringLiteral("Punti\r\n- uno\u00A0due\r\n");
    model->setLiveNotes(raw);
    startRecording({});
    ASSERT_TRUE(show(true));
    QQuickItem *editor = item("notesEditor");
    ASSERT_TRUE(editor);
    settle();
    EXPECT_EQ(model->liveNotes(), raw);
    EXPECT_EQ(editor->property("lineCount").toInt(), 3);

    // The recorder loading the same text again, as at a new start, changes nothing either.
    model->setLiveNotes(QStringLiteral("Punti\n- uno\u00A0due\n"));
    model->setLiveNotes(raw);
    EXPECT_EQ(model->liveNotes(), raw);
    EXPECT_EQ(editor->property("lineCount").toInt(), 3);

    editor->forceActiveFocus();
    editor->setProperty("cursorPosition", editor->property("length").toInt());
    type(m_view.get(), QStringLiteral("tre"));
    EXPECT_EQ(model->liveNotes(), QStringLiteral("Punti\n- uno\u00A0due\ntre"));
}

TEST_F(LivePaneQmlTest, NotesEditorFontFollowsTheTextSizeAtOnce)
{
    ThemeManager &theme = ThemeManager::shared();
    const TextSize before = theme.textSize();
    theme.setTextSize(TextSize::Medium);
    startRecording({});
    ASSERT_TRUE(show(false));
    QQuickItem *editor = item("notesEditor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->property("font").value<QFont>().pixelSize(), 14);
    theme.setTextSize(TextSize::XLarge);
    EXPECT_EQ(editor->property("font").value<QFont>().pixelSize(), 21);
    theme.setTextSize(before);
}

// The waveform's one pass over the levels, painted into an image as the scene graph would.
TEST(LiveWaveformItemTest, PaintsOneRoundedBarPerLevelThatFits)
{
    const QColor accent(0, 122, 255);
    auto paint = [&](const QList<float> &levels) {
        QImage image(400, 34, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LiveWaveformItem::paintLevels(painter, levels, image.size(), accent);
        painter.end();
        return image;
    };
    auto covered = [](const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)) > 200; };

    const QImage none = paint({});
    EXPECT_EQ(none, [] {
        QImage blank(400, 34, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }());

    // One silent level: a bar as wide as the canvas, 3 high, centred.
    const QImage one = paint({0.0f});
    EXPECT_TRUE(covered(one, 200, 16));
    EXPECT_FALSE(covered(one, 200, 12));
    EXPECT_FALSE(covered(one, 200, 20));
    EXPECT_NEAR(qAlpha(one.pixel(200, 16)), 0.95 * 255, 3);

    // 120 loud levels on 400 points: bars 2 wide every 4 points; the newest lie beyond the edge.
    const QImage full = paint(QList<float>(120, 1.0f));
    EXPECT_TRUE(covered(full, 1, 2));
    EXPECT_FALSE(covered(full, 3, 17));
    EXPECT_TRUE(covered(full, 397, 17));
    EXPECT_FALSE(covered(full, 399, 17));
}

} // namespace
