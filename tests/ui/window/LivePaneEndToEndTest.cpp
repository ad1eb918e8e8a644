#include "tests/recorder/PulseLifecycleFixture.h"

#include "Core/audio/LevelMeter.h"
#include "Core/base/FileIO.h"
#include "tests/audio/PulseTestServer.h"
#include "tests/ui/QmlTestKit.h"
#include "ui/theme/ClockText.h"
#include "ui/window/LivePaneModel.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Phase = LivePaneModel::Phase;

// A whole recording seen through the pane: the real capture over the test's PulseAudio server,
// the mix, whisper (the stand-in child) and the note from the loopback provider.
class LivePaneEndToEndTest : public QmlTest<PulseLifecycleFixture>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            RecorderModel::setShared(model.get());
    }
    void TearDown() override
    {
        m_view.reset();
        RecorderModel::setShared(nullptr);
        QmlTest::TearDown();
    }
};

TEST_F(LivePaneEndToEndTest, RecordWriteNotesStopAndSeeTheNote)
{
    provider.enqueue(noteReply(QStringLiteral("# Budget\n## Azioni\n- Preparare le cifre\n")));
    const QString voiceTone = tempPath(QStringLiteral("voice.wav"));
    const QString otherTone = tempPath(QStringLiteral("other.wav"));
    AudioTestKit::writeToneWav(voiceTone, PcmFormat::int16(48000, 2), 3, 440, 0.5);
    AudioTestKit::writeToneWav(otherTone, PcmFormat::int16(48000, 2), 3, 660, 0.5);

    m_view = fileView(QStringLiteral("Norvane/Window/LiveRecordingPane.qml"),
        QSize(900, 860),
        {{QStringLiteral("sidebarHidden"), true}});
    ASSERT_TRUE(m_view->rootObject());
    auto *pane = m_view->rootObject()->property("model").value<LivePaneModel *>();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->recorder(), model.get());
    QList<Phase> phases{pane->phase()};
    QObject::connect(pane, &LivePaneModel::layoutChanged, pane, [&] {
        if (phases.last() != pane->phase())
            phases.append(pane->phase());
    });
    ASSERT_TRUE(showAndWait(*m_view, true));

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
    // On disk as typed, 0.7 s after the last key: a crash from here on loses none of it.
    advance(700ms);
    ASSERT_EQ(folders().size(), 1);
    EXPECT_EQ(FileIO::readText(root() + u'/' + folders().first() + QStringLiteral("/mynotes.md")).text,
        u"Chiedere il preventivo");

    QQuickItem *stop = item("stopButton");
    ASSERT_TRUE(stop && stop->isVisible() && stop->isEnabled());
    QMetaObject::invokeMethod(stop, "clicked");
    ASSERT_TRUE(waitUntil([&] { return !model->isLiveSession() && !model->isStopping(); }, 60s));
    // The session ends with its transcript; its note is a request of its own.
    ASSERT_TRUE(waitUntil([&] { return !model->isGeneratingNotes(); }, 60s));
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
