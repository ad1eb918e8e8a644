#include "tests/recorder/LifecycleFixture.h"

#include "Core/audio/LevelMeter.h"
#include "Core/base/FileIO.h"
#include "platform/audio/CapturePulse.h"
#include "tests/audio/PulseTestServer.h"
#include "ui/theme/ClockText.h"
#include "ui/window/LivePaneModel.h"

#include <QKeyEvent>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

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

using namespace std::chrono_literals;
using Phase = LivePaneModel::Phase;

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

// A whole recording seen through the pane: the real capture over the test's PulseAudio server,
// the mix, whisper (the stand-in child) and the note from the loopback provider.
class LivePaneEndToEndTest : public LifecycleFixture
{
protected:
    void SetUp() override
    {
        QString why;
        server = PulseTestServer::address(&why);
        if (!server) {
            if (!qEnvironmentVariableIsEmpty("CI"))
                FAIL() << why.toStdString();
            GTEST_SKIP() << why.toStdString();
        }
        devices = std::make_unique<PulseTestServer::Devices>();
        ASSERT_TRUE(devices->ok());
        LifecycleFixture::SetUp();
        attachPipeline();
        RecorderModel::setShared(model.get());
        s_warnings.clear();
        s_previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        m_view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (s_previous)
            qInstallMessageHandler(s_previous);
        s_previous = nullptr;
        RecorderModel::setShared(nullptr);
        LifecycleFixture::TearDown();
        devices.reset();
    }
    std::unique_ptr<CaptureBackend> makeBackend() override
    {
        CapturePulse::Options options;
        options.server = *server;
        options.systemSource = devices->monitor;
        options.micSource = devices->micSource;
        return std::make_unique<CapturePulse>(options);
    }
    static QStringList warnings()
    {
        QMutexLocker lock(&s_mutex);
        return s_warnings;
    }
    // The visible item of that name, or none.
    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> all = m_view->rootObject()->findChildren<QQuickItem *>(QString::fromLatin1(name));
        for (QQuickItem *candidate : all) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }

    std::optional<QString> server;
    std::unique_ptr<PulseTestServer::Devices> devices;
    std::unique_ptr<QQuickView> m_view;
};

TEST_F(LivePaneEndToEndTest, RecordWriteNotesStopAndSeeTheNote)
{
    provider.enqueue(noteReply(QStringLiteral("# Budget\n## Azioni\n- Preparare le cifre\n")));
    const QString voiceTone = tempPath(QStringLiteral("voice.wav"));
    const QString otherTone = tempPath(QStringLiteral("other.wav"));
    AudioTestKit::writeToneWav(voiceTone, PcmFormat::int16(48000, 2), 3, 440, 0.5);
    AudioTestKit::writeToneWav(otherTone, PcmFormat::int16(48000, 2), 3, 660, 0.5);

    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->setInitialProperties({{QStringLiteral("sidebarHidden"), true}});
    m_view->resize(900, 860);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Window/LiveRecordingPane.qml")));
    ASSERT_TRUE(m_view->rootObject());
    auto *pane = m_view->rootObject()->property("model").value<LivePaneModel *>();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->recorder(), model.get());
    QList<Phase> phases{pane->phase()};
    QObject::connect(pane, &LivePaneModel::layoutChanged, pane, [&] {
        if (phases.last() != pane->phase())
            phases.append(pane->phase());
    });
    m_view->show();
    m_view->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return m_view->isActive(); }));

    startRecording();
    auto other = PulseTestServer::play(devices->sink, otherTone);
    auto voice = PulseTestServer::play(devices->micSink, voiceTone);
    ASSERT_TRUE(other && voice);
    ASSERT_TRUE(waitUntil([&] { return recorder->micSeconds() >= 2.5 && recorder->systemSeconds() >= 2.5; }, 30s));

    // Two seconds of the session's timers: the time label and the level strip move.
    for (int tick = 0; tick < 14; ++tick)
        advance(143ms);
    EXPECT_GE(model->elapsed(), 2);
    EXPECT_EQ(pane->timeText(), ClockText::clockString(model->elapsed()));
    auto *waveform = item("waveform");
    ASSERT_TRUE(waveform && waveform->isVisible());
    auto *meter = waveform->property("meter").value<LevelMeter *>();
    ASSERT_EQ(meter, model->meter());
    EXPECT_EQ(meter->levels().size(), LevelMeter::capacity);
    EXPECT_GT(*std::max_element(meter->levels().cbegin(), meter->levels().cend()), 0.0f);

    QQuickItem *editor = item("notesEditor");
    ASSERT_TRUE(editor && editor->isVisible());
    editor->forceActiveFocus();
    type(m_view.get(), QStringLiteral("Chiedere il preventivo"));
    EXPECT_EQ(model->liveNotes(), u"Chiedere il preventivo");

    QQuickItem *stop = item("stopButton");
    ASSERT_TRUE(stop && stop->isVisible() && stop->isEnabled());
    QMetaObject::invokeMethod(stop, "clicked");
    ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession() && !model->isStopping(); }, 60s));
    other->waitForFinished();
    voice->waitForFinished();

    // Capture, then the mix, the transcription and the note, in that order.
    const QList<Phase> road{Phase::Recording, Phase::Stopping, Phase::Transcribing, Phase::GeneratingNotes};
    qsizetype at = 0;
    for (const Phase phase : phases) {
        if (at < road.size() && phase == road.at(at))
            ++at;
    }
    EXPECT_EQ(at, road.size()) << QDebug::toString(phases).toStdString();
    EXPECT_EQ(phases.last(), Phase::Preparing);

    ASSERT_EQ(folders().size(), 1);
    const QString folder = root() + u'/' + folders().first();
    EXPECT_EQ(FileIO::readText(folder + QStringLiteral("/mynotes.md")).text, u"Chiedere il preventivo");
    EXPECT_TRUE(FileIO::readText(folder + QStringLiteral("/notes.md")).text.startsWith(u"# Budget"));

    // The pane now shows the note, with the picker.
    QCoreApplication::processEvents();
    EXPECT_TRUE(item("outputPane"));
    EXPECT_TRUE(item("viewPicker"));
    QQuickItem *note = item("noteText");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->property("text").toString().startsWith(u"# Budget"));
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

} // namespace
