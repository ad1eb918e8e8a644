#include "tests/ui/detail/PageFixture.h"

#include "Core/audio/AudioRecorder.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderModel.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/SystemSpeechFake.h"

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");

// The page over a recording controller whose capture is the test double.
class RecordFromPageTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_capture = std::make_unique<AudioRecorder>(std::make_unique<CaptureFake>(), [] { return 0.0; });
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = m_capture.get();
        services.notifier = &m_notifier;
        services.speech = &m_speech;
        services.clock = &clock;
        services.timers = &timers;
        services.store = &store;
        services.whisperAvailable = true;
        m_model = std::make_unique<RecorderModel>(services);
        recorder = m_model.get();
    }
    void TearDown() override
    {
        if (m_model->isLiveSession()) {
            m_model->toggle();
            EXPECT_TRUE(waitUntil([&] { return !m_model->isLiveSession() && !m_model->isStopping(); }));
        }
        m_model.reset();
        m_capture.reset();
        PageTest::TearDown();
    }

    RecorderNotifierFake m_notifier;
    SystemSpeechFake m_speech;
    std::unique_ptr<AudioRecorder> m_capture;
    std::unique_ptr<RecorderModel> m_model;
};

} // namespace

TEST_F(RecordFromPageTest, ARecordingStartsOnlyOnceThePersonalNotesAreOnDisk)
{
    meeting(kId, {{"mynotes.md", "Di cosa parlerò"}});
    auto page = open(kId);
    EXPECT_FALSE(page->hasRecording());
    page->setPersonalNotes(QStringLiteral("Di cosa parlerò\n- il budget\n"));

    refuseWrites({QStringLiteral("mynotes.md")});
    EXPECT_FALSE(page->recordIntoMeeting());
    EXPECT_FALSE(m_model->isStarting() || m_model->isLiveSession());
    EXPECT_TRUE(page->personalDirty());

    refuseWrites({});
    EXPECT_TRUE(page->recordIntoMeeting());
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("Di cosa parlerò\n- il budget\n"));
    ASSERT_TRUE(waitUntil([&] { return m_model->isRecording() && !m_model->isStarting(); }));
    EXPECT_EQ(m_model->activeMeetingID(), kId);
}

TEST_F(RecordFromPageTest, RegeneratingWritesBothDraftsFirst)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "miei"}, {"transcript.txt", "Anna parla del budget.\n"}});
    auto page = open(kId);
    page->setAiNotesDraft(QStringLiteral("# Nota ritoccata\n"));
    page->setPersonalNotes(QStringLiteral("miei, aggiornati"));

    refuseWrites({QStringLiteral("notes.md")});
    EXPECT_FALSE(page->regenerate(page->rawTranscript()));
    EXPECT_EQ(page->aiNotesDraft(), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_TRUE(page->aiDirty());

    refuseWrites({});
    EXPECT_TRUE(page->regenerate(page->rawTranscript()));
    EXPECT_EQ(disk(kId, QStringLiteral("notes.md")), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("miei, aggiornati"));
    // Without a provider the controller writes nothing; the page reads the note back.
    ASSERT_TRUE(waitUntil([&] { return m_model->status().contains(QStringLiteral("Chiave API mancante")); }));
    EXPECT_EQ(page->aiNotesDraft(), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_FALSE(page->aiDirty());
}
