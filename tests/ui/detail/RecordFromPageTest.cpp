#include "tests/ui/detail/PageFixture.h"

#include "tests/support/FakeRecorder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");

// The page over a recording controller whose capture is the test double.
class RecordFromPageTest : public PageTest
{
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        m_recorder.emplace(clock, timers, FakeRecorder::Options{.store = &store, .whisperAvailable = true});
        m_model = m_recorder->model.get();
        recorder = m_model;
    }
    void TearDown() override
    {
        if (m_model->isLiveSession()) {
            m_model->toggle();
            EXPECT_TRUE(waitUntil([&] { return !m_model->isLiveSession() && !m_model->isStopping(); }));
        }
        recorder = m_model = nullptr;
        m_recorder.reset();
        PageTest::TearDown();
    }

    std::optional<FakeRecorder> m_recorder;
    RecorderModel *m_model = nullptr;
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
    ASSERT_TRUE(waitUntil(
        [&] { return m_model->status().contains(QStringLiteral("Impostazioni ▸ Intelligenza Artificiale")); }));
    // The page says it too, where "Genera il riassunto" was pressed, with the way to the settings.
    EXPECT_TRUE(page->noteFailureText().endsWith(QStringLiteral("Impostazioni ▸ Intelligenza Artificiale.")));
    EXPECT_EQ(page->noteFailureRemedy(), int(AIService::Remedy::settings));
    EXPECT_EQ(page->aiNotesDraft(), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_FALSE(page->aiDirty());
}
