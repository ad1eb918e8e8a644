#include "tests/ui/detail/PageFixture.h"

#include "Core/ai/writer/NoteWriter.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/MetaFile.h"
#include "tests/support/FakeRecorder.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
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
    page->drafts()->setPersonalNotes(QStringLiteral("Di cosa parlerò\n- il budget\n"));

    refuseWrites({QStringLiteral("mynotes.md")});
    EXPECT_FALSE(page->recordIntoMeeting());
    EXPECT_FALSE(m_model->isStarting() || m_model->isLiveSession());
    EXPECT_TRUE(page->drafts()->personalDirty());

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
    page->drafts()->setAiNotesDraft(QStringLiteral("# Nota ritoccata\n"));
    page->drafts()->setPersonalNotes(QStringLiteral("miei, aggiornati"));

    refuseWrites({QStringLiteral("notes.md")});
    EXPECT_FALSE(page->regenerate(page->rawTranscript()));
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_TRUE(page->drafts()->aiDirty());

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
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_FALSE(page->drafts()->aiDirty());
}

// "Rigenera il riassunto" writes over the AI note: once the note was edited by hand since the
// AI wrote it (or holds edits not saved yet), the page asks first, and only "Rigenera" runs it.
TEST_F(RecordFromPageTest, RegeneratingOverHandEditsAsksFirst)
{
    // The history names its versions after the clock's second.
    Clock::setShared(&clock);
    const auto restoreClock = qScopeGuard([] { Clock::setShared(nullptr); });
    const QString notes = folder(kId) + QStringLiteral("/notes.md");
    const QString written = QStringLiteral("# Nota\n\n## Azioni\n- [ ] **Anna** – offerta\n");
    meeting(kId, {{"transcript.txt", "Anna parla del budget.\n"}});
    auto page = open(kId);
    const auto regenerated
        = [&] { return m_model->status().contains(QStringLiteral("Impostazioni ▸ Intelligenza Artificiale")); };
    const auto writtenByTheAI = [&] {
        clock.advance(std::chrono::minutes(10));
        ASSERT_TRUE(NoteWriter::persist(written, folder(kId), std::nullopt, false));
        store.reload();
    };

    // As the AI wrote it: no question.
    writtenByTheAI();
    EXPECT_FALSE(page->aiNoteEditedSinceGenerated());
    EXPECT_TRUE(page->requestRegenerate(page->rawTranscript()));
    EXPECT_FALSE(page->confirmRegenerate());
    ASSERT_TRUE(waitUntil(regenerated));

    struct EditCase {
        const char *name;
        std::function<void()> edit;
    };
    const QList<EditCase> edits = {
        {"an edit not saved yet",
            [&] { page->drafts()->setAiNotesDraft(written + QStringLiteral("- [ ] **Marco** – verbale\n")); }},
        {"a tick", [&] { EXPECT_TRUE(page->toggleTodo(QStringLiteral("notes.md"), 3)); }},
        {"a due date",
            [&] {
                EXPECT_TRUE(page->setDueOnLine(QStringLiteral("notes.md"),
                    3,
                    QDateTime(QDate(2026, 3, 20), QTime(9, 0)),
                    false));
            }},
        {"a version from another computer",
            [&] {
                NoteHistory::snapshotBeforeWriting(notes, kId, NoteHistory::Reason::sync, false);
                ASSERT_TRUE(
                    FileIO::writeText(notes, QStringLiteral("# Nota\n\n## Azioni\n- [x] **Anna** – firmata\n")));
                store.reload();
            }},
    };
    for (const EditCase &test : edits) {
        SCOPED_TRACE(test.name);
        writtenByTheAI();
        ASSERT_FALSE(page->aiNoteEditedSinceGenerated());
        test.edit();
        EXPECT_TRUE(page->aiNoteEditedSinceGenerated());
        m_model->setStatus(QString());
        EXPECT_FALSE(page->requestRegenerate(page->rawTranscript()));
        EXPECT_TRUE(page->confirmRegenerate());
        // "Annulla": nothing is written, the question goes.
        page->cancelRegeneration();
        EXPECT_FALSE(page->confirmRegenerate());
        QCoreApplication::processEvents();
        EXPECT_FALSE(regenerated());
        // Asked again from the banner's button, and answered "Rigenera".
        EXPECT_FALSE(page->regenerateShown());
        ASSERT_TRUE(page->confirmRegenerate());
        EXPECT_TRUE(page->confirmRegeneration());
        EXPECT_FALSE(page->confirmRegenerate());
        ASSERT_TRUE(waitUntil(regenerated));
    }

    // A note written before the writer kept its hash: the history tells.
    writtenByTheAI();
    MetaFile::update(folder(kId), [](QJsonObject &meta) { return meta.remove(NoteWriter::aiNoteHashKey), true; });
    EXPECT_FALSE(page->aiNoteEditedSinceGenerated()); // no version at all, or the AI's
    clock.advance(std::chrono::minutes(10));
    page->drafts()->setAiNotesDraft(written + QStringLiteral("a mano\n"));
    EXPECT_TRUE(page->drafts()->flushSaves());
    EXPECT_TRUE(page->aiNoteEditedSinceGenerated());
}
