#include "tests/ui/window/WindowFixture.h"
#include "ui/theme/ThemeManager.h"
#include "ui/window/LivePaneModel.h"
#include "ui/window/LiveWaveformItem.h"

#include <QImage>
#include <QKeyEvent>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

// One key pressed and released in the window, delivered to its focused item as the platform
// would deliver it.
void press(QWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &up);
}

// Keystrokes of a text; printable ASCII has the key codes of its upper case.
void type(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        press(window, c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown), Qt::NoModifier, QString(c));
}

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

// The pane offscreen over a real recorder whose state the test publishes.
class LivePaneQmlTest : public WindowFixture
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

    QQuickItem *show(bool sidebarHidden, QSize size = QSize(900, 860))
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setInitialProperties({{QStringLiteral("sidebarHidden"), sidebarHidden}});
        m_view->resize(size);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Window/LiveRecordingPane.qml")));
        if (!m_view->rootObject()) {
            ADD_FAILURE() << "LiveRecordingPane did not load";
            return nullptr;
        }
        bool swapped = false;
        QObject::connect(m_view.get(), &QQuickWindow::frameSwapped, m_view.get(), [&] { swapped = true; });
        m_view->show();
        m_view->requestActivate();
        EXPECT_TRUE(waitUntil([&] { return swapped && m_view->isActive(); }));
        return m_view->rootObject();
    }

    // Whether an item of that name is shown (a loader's old item may linger until deleted).
    bool shown(const char *name) const { return item(name) != nullptr; }
    // The visible item of that name, or none.
    QQuickItem *item(const char *name) const
    {
        const QString wanted = QString::fromLatin1(name);
        const QList<QQuickItem *> all = m_view->rootObject()->findChildren<QQuickItem *>(wanted);
        for (QQuickItem *candidate : all) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }
    // Lets the bindings and the layout settle.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QQuickView> m_view;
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
