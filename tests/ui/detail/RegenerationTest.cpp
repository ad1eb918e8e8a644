#include "tests/ui/detail/AIPageFixture.h"
#include "tests/ui/detail/RecorderPageFixture.h"

#include "Core/ai/writer/NoteWriter.h"
#include "Core/files/NoteHistory.h"
#include "Core/recorder/PostRecordingPipeline.h"
#include "Core/store/MetaFile.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");

// The page's regeneration with no provider: the note request fails on the settings.
using RegenerationTest = RecorderPageTest;
// The same, with a provider on loopback that writes the note.
using RegenerationWithAProviderTest = AIPageTest;

} // namespace

TEST_F(RegenerationTest, RegeneratingWritesBothDraftsFirst)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "miei"}, {"transcript.txt", "Anna parla del budget.\n"}});
    auto page = open(kId);
    page->drafts()->setAiNotesDraft(QStringLiteral("# Nota ritoccata\n"));
    page->drafts()->setPersonalNotes(QStringLiteral("miei, aggiornati"));

    refuseWrites({QStringLiteral("notes.md")});
    EXPECT_FALSE(page->regeneration()->regenerate(page->rawTranscript()));
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_TRUE(page->drafts()->aiDirty());

    refuseWrites({});
    EXPECT_TRUE(page->regeneration()->regenerate(page->rawTranscript()));
    EXPECT_EQ(disk(kId, QStringLiteral("notes.md")), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("miei, aggiornati"));
    // Without a provider the controller writes nothing; the page reads the note back.
    ASSERT_TRUE(waitUntil(
        [&] { return m_model->status().contains(QStringLiteral("Impostazioni ▸ Intelligenza Artificiale")); }));
    // The page says it too, where "Genera il riassunto" was pressed, with the way to the settings.
    EXPECT_TRUE(
        page->regeneration()->noteFailureText().endsWith(QStringLiteral("Impostazioni ▸ Intelligenza Artificiale.")));
    EXPECT_EQ(page->regeneration()->noteFailureRemedy(), int(AIService::Remedy::settings));
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Nota ritoccata\n"));
    EXPECT_FALSE(page->drafts()->aiDirty());
}

// The menu item and the failure line bind these: every change of what they read is announced.
TEST_F(RegenerationTest, WhatItOffersAndTheFailureItShowsAreAnnounced)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"transcript.txt", "Anna parla del budget.\n"}});
    auto page = open(kId);
    Regeneration *regeneration = page->regeneration();
    m_model->setApiKeyConfigured(false);

    QSignalSpy failure(regeneration, &Regeneration::noteRequestChanged);
    EXPECT_TRUE(regeneration->regenerate(page->rawTranscript()));
    ASSERT_TRUE(waitUntil([&] { return !regeneration->noteFailureText().isEmpty(); }));
    EXPECT_FALSE(failure.isEmpty());
    failure.clear();
    regeneration->dismissNoteFailure();
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(regeneration->noteFailureText().isEmpty());
    EXPECT_EQ(regeneration->noteFailureRemedy(), 0);

    EXPECT_FALSE(regeneration->offersRegenerate());
    QSignalSpy offer(regeneration, &Regeneration::offerChanged);
    m_model->setApiKeyConfigured(true);
    EXPECT_FALSE(offer.isEmpty());
    EXPECT_TRUE(regeneration->offersRegenerate());
}

// "Rigenera il riassunto" writes over the AI note: once the note was edited by hand since the
// AI wrote it (or holds edits not saved yet), the page asks first, and only "Rigenera" runs it.
TEST_F(RegenerationTest, RegeneratingOverHandEditsAsksFirst)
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
    EXPECT_FALSE(page->regeneration()->aiNoteEditedSinceGenerated());
    EXPECT_TRUE(page->regeneration()->requestRegenerate(page->rawTranscript()));
    EXPECT_FALSE(page->regeneration()->confirmRegenerate());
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
        ASSERT_FALSE(page->regeneration()->aiNoteEditedSinceGenerated());
        test.edit();
        EXPECT_TRUE(page->regeneration()->aiNoteEditedSinceGenerated());
        m_model->setStatus(QString());
        EXPECT_FALSE(page->regeneration()->requestRegenerate(page->rawTranscript()));
        EXPECT_TRUE(page->regeneration()->confirmRegenerate());
        // "Annulla": nothing is written, the question goes.
        page->regeneration()->cancelRegeneration();
        EXPECT_FALSE(page->regeneration()->confirmRegenerate());
        QCoreApplication::processEvents();
        EXPECT_FALSE(regenerated());
        // Asked again from the banner's button, and answered "Rigenera".
        EXPECT_FALSE(page->regeneration()->regenerateShown());
        ASSERT_TRUE(page->regeneration()->confirmRegenerate());
        EXPECT_TRUE(page->regeneration()->confirmRegeneration());
        EXPECT_FALSE(page->regeneration()->confirmRegenerate());
        ASSERT_TRUE(waitUntil(regenerated));
    }

    // A note written before the writer kept its hash: the history tells.
    writtenByTheAI();
    MetaFile::update(folder(kId), [](QJsonObject &meta) { return meta.remove(NoteWriter::aiNoteHashKey), true; });
    EXPECT_FALSE(page->regeneration()->aiNoteEditedSinceGenerated()); // no version at all, or the AI's
    clock.advance(std::chrono::minutes(10));
    page->drafts()->setAiNotesDraft(written + QStringLiteral("a mano\n"));
    EXPECT_TRUE(page->drafts()->flushSaves());
    EXPECT_TRUE(page->regeneration()->aiNoteEditedSinceGenerated());
}

// The first note of a meeting written from its page ("Genera il riassunto" once a key is set):
// its decisions count at once, as its actions do, without a restart.
TEST_F(RegenerationWithAProviderTest, ANoteWrittenFromThePageBringsItsDecisionsAtOnce)
{
    meeting(kId, {{"meta.json", R"({"title":"Budget"})"}, {"transcript.txt", "Partiamo dal budget. Va bene.\n"}});
    store.reloadDecisions();
    ASSERT_TRUE(store.decisions().isEmpty());
    PostRecordingPipeline::Services services;
    services.model = recorder;
    services.notifier = &m_recorder->notifier;
    services.store = &store;
    services.settings = [] {
        return NoteWriter::Settings{QStringLiteral("k"),
            AIProvider::openai,
            QStringLiteral("gpt-test"),
            QStringLiteral("generale"),
            SummaryDetail::standard};
    };
    services.ai.timeout = [](std::chrono::seconds) { return std::chrono::milliseconds(10000); };
    // Nothing is transcribed here: the note is written from the transcript on disk.
    services.transcribe
        = [](QString, TranscriptionEngineChoice::PartialHandler) -> QCoro::Task<PostRecordingPipeline::Transcription> {
        co_return TranscriptionEngineChoice::Result{};
    };
    PostRecordingPipeline pipeline(std::move(services));
    recorder->setPipeline(&pipeline);
    m_server.enqueue(HttpTestServer::Reply::json(Json::write(QJsonObject{{QStringLiteral("choices"),
        QJsonArray{QJsonObject{{QStringLiteral("message"),
                                   QJsonObject{{QStringLiteral("content"),
                                       QStringLiteral("# Budget\n\n## Decisioni\n- Budget confermato\n\n## Azioni\n"
                                                      "- [ ] **Anna** – mandare il verbale\n")}}},
            {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}}})));

    auto page = openAI(kId);
    EXPECT_TRUE(page->regeneration()->regenerateShown());
    ASSERT_TRUE(waitUntil([&] { return page->drafts()->aiNotesDraft().contains(u"Budget confermato"); }));
    EXPECT_EQ(store.actions().size(), 1);
    ASSERT_EQ(store.decisions().size(), 1);
    EXPECT_EQ(store.decisions().first().text, QStringLiteral("Budget confermato"));
    recorder->setPipeline(nullptr);
}
