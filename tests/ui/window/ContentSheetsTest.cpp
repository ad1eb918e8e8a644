/*
 * Checks when a window offers interrupted recordings for completion, and what a delete or rename
 * request points at. The offer test takes one recorder model and one sheets object through a table
 * of blocking conditions, so a row has to undo what it set before the next one starts. A refresh
 * is only queued by the call: what counts is the state when the event loop gets to it.
 */
#include "ui/window/ContentSheets.h"

#include "tests/ui/window/ContentFixture.h"

#include <QCoreApplication>

#include <functional>

namespace {

class ContentSheetsTest : public ContentFixture
{
protected:
    ContentSheets &sheets() { return *view->sheets(); }
};

TEST_F(ContentSheetsTest, InterruptedRecordingsAreLookedForOnTheNextTurnUnlessSomethingBlocks)
{
    // A folder holding nothing but mic.wav reads as interrupted. The library has no other, so the
    // offer expected at the end is this one id.
    makeMeetingFolder(root, QStringLiteral("2026-03-06_08-00-00"), {{QStringLiteral("mic.wav"), "RIFF"}});
    const QStringList interrupted = MeetingStore::interruptedSessions();
    ASSERT_EQ(interrupted.size(), 1);

    struct BlockCase {
        const char *name;
        std::function<void()> block;
        bool offered;
    };
    const QList<BlockCase> cases = {
        {"nothing blocks", [] {}, true},
        {"a live session", [this] { model->setIsLiveSession(true); }, false},
        {"a completion run", [this] { sheets().setRecovering(true); }, false},
        {"a recovery error", [this] { model->setRecoverError(QStringLiteral("x")); }, false},
        {"an import error", [this] { model->setImportError(QStringLiteral("x")); }, false},
        {"a note error", [this] { model->setNoteError(QStringLiteral("x")); }, false},
    };
    for (const BlockCase &test : cases) {
        SCOPED_TRACE(test.name);
        // Drops the offer left by the first row, which would otherwise make the blocked rows find
        // a list that is not empty.
        sheets().setRecoverable({});
        sheets().refreshInterrupted();
        EXPECT_TRUE(sheets().recoverable().isEmpty()); // deferred past this turn
        test.block(); // set right after the request, still in time to block it
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The folders are looked through off the main thread: an offer arrives a little later.
        if (test.offered)
            EXPECT_TRUE(waitUntil([&] { return !sheets().recoverable().isEmpty(); }));
        else
            EXPECT_TRUE(sheets().recoverable().isEmpty());
        // Each blocker is cleared whichever one the row set, so that a later row is blocked by its
        // own condition alone.
        model->setIsLiveSession(false);
        sheets().setRecovering(false);
        model->setRecoverError({});
        model->setImportError({});
        model->setNoteError({});
        QCoreApplication::processEvents(); // the session's end asks again
    }

    // The end of a live session offers them.
    sheets().setRecoverable({});
    model->setIsLiveSession(true);
    // Activating the window during the session must bring no offer. The one below comes from the
    // session's end, with no second activation.
    view->commands()->becameActive();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheets().recoverable().isEmpty());
    model->setIsLiveSession(false);
    EXPECT_TRUE(waitUntil([&] { return sheets().recoverable() == interrupted; }));
}

TEST_F(ContentSheetsTest, PendingItemsAndRenamesNameTheStoresMeetings)
{
    sheets().askToDelete(QStringLiteral("2026-03-01_09-00-00"));
    EXPECT_EQ(sheets().pendingDeleteTitle(), QStringLiteral("Debrief con Nicolò"));
    sheets().askToDelete(QStringLiteral("nessuno")); // unknown: the pending one stays
    EXPECT_EQ(sheets().pendingDeleteID(), QStringLiteral("2026-03-01_09-00-00"));
    sheets().renameMeeting(QStringLiteral("2026-03-03_10-00-00"));
    // The target's id carries its kind in front, "m-" for a meeting and "f-" for a project, so one
    // field can serve both renames.
    EXPECT_EQ(sheets().renameTarget().id(), QStringLiteral("m-2026-03-03_10-00-00"));
    sheets().renameFolder(QStringLiteral("Acme"));
    EXPECT_EQ(sheets().renameTarget().id(), QStringLiteral("f-Acme"));
}

} // namespace
