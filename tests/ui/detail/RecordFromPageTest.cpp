/*
 * Checks, on a recorder double, that recording into an existing meeting first writes the edited
 * personal notes, and that a refused write starts nothing and keeps the edit as an unsaved draft.
 */
#include "tests/ui/detail/RecorderPageFixture.h"

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");

using RecordFromPageTest = RecorderPageTest;

} // namespace

TEST_F(RecordFromPageTest, ARecordingStartsOnlyOnceThePersonalNotesAreOnDisk)
{
    meeting(kId, {{"mynotes.md", "Di cosa parlerò"}});
    auto page = open(kId);
    EXPECT_FALSE(page->hasRecording());
    page->drafts()->setPersonalNotes(QStringLiteral("Di cosa parlerò\n- il budget\n"));

    refuseWrites({QStringLiteral("mynotes.md")});
    EXPECT_FALSE(page->recordIntoMeeting());
    EXPECT_FALSE(m_model->isStarting() || m_model->isLiveSession());
    EXPECT_TRUE(page->drafts()->personalDirty());

    refuseWrites({});
    EXPECT_TRUE(page->recordIntoMeeting());
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("Di cosa parlerò\n- il budget\n"));
    // recordIntoMeeting() may return before the start is complete, so the active meeting is read
    // once the recorder has settled.
    ASSERT_TRUE(waitUntil([&] { return m_model->isRecording() && !m_model->isStarting(); }));
    EXPECT_EQ(m_model->activeMeetingID(), kId);
}
