#include "tests/ui/detail/PageFixture.h"

#include "Core/files/NoteHistory.h"
#include "ui/detail/MeetingFilesWatcher.h"

#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using Tab = MeetingDetailViewModel::Tab;

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");
const QByteArray kRecorded = QByteArrayLiteral("Anna presenta la roadmap.\n");

QStringList historyTexts(const QString &file)
{
    QStringList texts;
    for (const NoteHistory::Version &version : NoteHistory::versions(kId, file))
        texts.append(FileIO::readText(version.url).text);
    return texts;
}

// The drafts of pages opened over real meeting folders.
class NoteDraftsTest : public PageTest
{
};

} // namespace

TEST_F(NoteDraftsTest, TypingWritesOnce700MillisecondsAfterTheLastChange)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "primo"}});
    auto page = open(kId);

    page->drafts()->setPersonalNotes(QStringLiteral("primo a"));
    timers.advance(500ms);
    page->drafts()->setPersonalNotes(QStringLiteral("primo ab"));
    timers.advance(699ms);
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("primo"));
    timers.advance(1ms);
    EXPECT_EQ(writes, QStringList{QStringLiteral("mynotes.md")});
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("primo ab"));
    EXPECT_FALSE(page->drafts()->personalDirty());

    // Both drafts within the delay: one flush, the personal notes first.
    writes.clear();
    page->drafts()->setAiNotesDraft(QStringLiteral("# Nota\nin più\n"));
    timers.advance(300ms);
    page->drafts()->setPersonalNotes(QStringLiteral("secondo"));
    timers.advance(700ms);
    EXPECT_EQ(writes, (QStringList{QStringLiteral("mynotes.md"), QStringLiteral("notes.md")}));
    EXPECT_EQ(disk(kId, QStringLiteral("notes.md")), QStringLiteral("# Nota\nin più\n"));

    // Back to the baseline: clean at once, and the pending save finds nothing to write.
    writes.clear();
    page->drafts()->setPersonalNotes(QStringLiteral("secondo!"));
    EXPECT_TRUE(page->drafts()->personalDirty());
    page->drafts()->setPersonalNotes(QStringLiteral("secondo"));
    EXPECT_FALSE(page->drafts()->personalDirty());
    timers.advance(700ms);
    EXPECT_TRUE(writes.isEmpty());

    // A page that goes within the delay writes at once.
    page->drafts()->setPersonalNotes(QStringLiteral("all'ultimo"));
    page.reset();
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("all'ultimo"));
    EXPECT_EQ(drafts.count(), 0);
}

TEST_F(NoteDraftsTest, DiskChangesReachCleanDraftsAndMergeIntoDirtyOnes)
{
    meeting(kId,
        {{"notes.md", "# Nota\n- [ ] Chiamare Anna\n- Budget\n"}, {"mynotes.md", "riga uno\nriga due\nriga tre\n"}});
    auto page = open(kId);

    // A store change with the disk as the page knows it changes nothing, dirty or not.
    page->drafts()->setPersonalNotes(QStringLiteral("riga uno\nriga due\nriga tre\nmia\n"));
    store.reload();
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("riga uno\nriga due\nriga tre\nmia\n"));
    EXPECT_TRUE(page->drafts()->personalDirty());

    // Another program edits both files.
    writeFile(folder(kId) + QStringLiteral("/notes.md"), "# Nota\n- [x] Chiamare Anna\n- Budget\n");
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "loro\nriga uno\nriga due\nriga tre\n");
    writes.clear();
    store.reload();

    // Clean: the draft follows the disk, nothing to write.
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Nota\n- [x] Chiamare Anna\n- Budget\n"));
    EXPECT_FALSE(page->drafts()->aiDirty());
    // Dirty: both sides' lines, the disk as the new baseline, the merge written 0.7 s later.
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("loro\nriga uno\nriga due\nriga tre\nmia\n"));
    EXPECT_EQ(page->drafts()->persBaseline(), QStringLiteral("loro\nriga uno\nriga due\nriga tre\n"));
    EXPECT_TRUE(page->drafts()->personalDirty());
    timers.advance(700ms);
    EXPECT_EQ(writes, QStringList{QStringLiteral("mynotes.md")});
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("loro\nriga uno\nriga due\nriga tre\nmia\n"));
}

// Another editor writes the note files while the page is open, with no reload of the store:
// the page sees the change itself, shows it, and the next save keeps it.
TEST_F(NoteDraftsTest, EditsMadeBesideThePageAreShownAndKeptByTheNextSave)
{
    meeting(kId, {{"notes.md", "# Nota\n- Budget\n"}, {"mynotes.md", "riga uno\nriga due\n"}});
    auto page = open(kId);
    // The watcher's quiet time runs on the page's timers: they move while the test waits.
    const auto until = [&](const std::function<bool()> &done) {
        return waitUntil([&] {
            timers.advance(MeetingFilesWatcher::quiet);
            return done();
        });
    };

    // A clean draft follows an edit written in place.
    writeFile(folder(kId) + QStringLiteral("/notes.md"), "# Nota\n- Budget\n- Aggiunta da un altro editor\n");
    ASSERT_TRUE(until([&] { return page->drafts()->aiNotesDraft().contains(u"Aggiunta da un altro editor"); }));
    EXPECT_FALSE(page->drafts()->aiDirty());

    // A dirty draft takes an edit saved the way editors save (a new file renamed over the old).
    page->drafts()->setPersonalNotes(QStringLiteral("riga uno\nriga due\nmia\n"));
    const QString replacement = folder(kId) + QStringLiteral("/.mynotes.md.swp");
    writeFile(replacement, "loro\nriga uno\nriga due\n");
    ASSERT_TRUE(QFile::remove(folder(kId) + QStringLiteral("/mynotes.md")));
    ASSERT_TRUE(QFile::rename(replacement, folder(kId) + QStringLiteral("/mynotes.md")));
    ASSERT_TRUE(until([&] { return page->drafts()->personalNotes().startsWith(u"loro\n"); }));
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("loro\nriga uno\nriga due\nmia\n"));
    timers.advance(700ms);
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("loro\nriga uno\nriga due\nmia\n"));

    // Still watched after the rename: a second edit in place arrives too, and a save due at the
    // same moment merges it before writing instead of writing over it.
    page->drafts()->setPersonalNotes(QStringLiteral("loro\nriga uno\nriga due\nmia\nancora mia\n"));
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "loro\nriga uno\nriga due\nmia\ndi nuovo loro\n");
    EXPECT_TRUE(page->drafts()->flushSaves());
    const QString kept = disk(kId, QStringLiteral("mynotes.md"));
    EXPECT_TRUE(kept.contains(u"di nuovo loro")) << kept.toStdString();
    EXPECT_TRUE(kept.contains(u"ancora mia")) << kept.toStdString();
    ASSERT_TRUE(until([&] { return page->drafts()->personalNotes() == kept; }));
    EXPECT_FALSE(page->drafts()->personalDirty());
}

// Another editor replaces the note the moment after the page wrote it, before the page looks
// again: the page's write, not that file, is what the change is merged against, so the typing
// and the other editor's paragraph both stay, with no conflict.
TEST_F(NoteDraftsTest, AFileReplacedRightAfterThePageWroteItMergesWithoutAConflict)
{
    meeting(kId, {{"notes.md", "# Nota\n\nIl budget resta.\n\nProssimi passi:\n"}});
    auto page = open(kId);
    const QString notes = folder(kId) + QStringLiteral("/notes.md");
    const auto until = [&](const std::function<bool()> &done) {
        return waitUntil([&] {
            timers.advance(MeetingFilesWatcher::quiet);
            return done();
        });
    };
    bool replaced = false;
    QObject::connect(page->drafts(), &NoteDrafts::noteWritten, page.get(), [&](const QString &file) {
        if (file != u"notes.md" || replaced)
            return;
        replaced = true;
        writeFile(notes + QStringLiteral(".tmp"), readFile(notes).replace("# Nota\n", "# Nota\n\nScritto altrove.\n"));
        ASSERT_TRUE(QFile::remove(notes));
        ASSERT_TRUE(QFile::rename(notes + QStringLiteral(".tmp"), notes));
    });

    page->drafts()->setAiNotesDraft(QStringLiteral("# Nota\n\nIl budget resta.\n\nProssimi passi:\nPrima."));
    timers.advance(NoteDrafts::saveDelay);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(page->drafts()->aiBaseline(), QStringLiteral("# Nota\n\nIl budget resta.\n\nProssimi passi:\nPrima."));
    // The typing goes on before the page hears of the other editor.
    page->drafts()->setAiNotesDraft(QStringLiteral("# Nota\n\nIl budget resta.\n\nProssimi passi:\nPrima. Seconda."));
    const QString both
        = QStringLiteral("# Nota\n\nScritto altrove.\n\nIl budget resta.\n\nProssimi passi:\nPrima. Seconda.");
    ASSERT_TRUE(until([&] { return page->drafts()->aiNotesDraft().contains(u"Scritto altrove."); }))
        << page->drafts()->aiNotesDraft().toStdString();
    EXPECT_EQ(page->drafts()->aiNotesDraft(), both);
    EXPECT_TRUE(page->drafts()->flushSaves());
    EXPECT_EQ(disk(kId, QStringLiteral("notes.md")), both);
}

// The owner picker of a note's to-dos offers the owners this very note names and the people
// of the people page, also for a meeting of no project, after the project's known names.
TEST_F(NoteDraftsTest, ALongMergeRunsAsideWithTheSavesHeldAndKeepsTheTypingOfMeanwhile)
{
    // Past the in-place size: some 330,000 characters a side.
    QString lines;
    for (int i = 0; i < 3000; ++i)
        lines
            += QStringLiteral("riga %1 di un appunto lungo, scritto per riempire lo spazio di una nota vera\n").arg(i);
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", lines.toUtf8()}});

    // The merge waits on its worker until the test has typed and looked: however fast it is, it
    // is still running then.
    QSemaphore held;
    NoteDrafts::setMergeGateForTests([&held] { held.acquire(); });
    const auto releaseMerges = qScopeGuard([&held] {
        held.release(1000);
        NoteDrafts::setMergeGateForTests({});
    });
    for (const bool closeMeanwhile : {false, true}) {
        SCOPED_TRACE(closeMeanwhile ? "page closed during the merge" : "page kept open");
        writeFile(folder(kId) + QStringLiteral("/mynotes.md"), lines.toUtf8());
        store.reload();
        auto page = open(kId);
        page->drafts()->setPersonalNotes(lines + QStringLiteral("mia\n"));
        writeFile(folder(kId) + QStringLiteral("/mynotes.md"), (QStringLiteral("loro\n") + lines).toUtf8());
        writes.clear();
        store.reload();
        ASSERT_TRUE(page->drafts()->mergePending());

        // Typing goes on; no save may write the draft over what the disk brought.
        page->drafts()->setPersonalNotes(lines + QStringLiteral("mia\nancora\n"));
        timers.advance(700ms);
        EXPECT_FALSE(page->drafts()->flushSaves());
        EXPECT_TRUE(writes.isEmpty());
        EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("loro\n") + lines);

        const QString merged = QStringLiteral("loro\n") + lines + QStringLiteral("mia\nancora\n");
        // Typed during the merge: a second merge puts those edits on top, so two may run.
        held.release(2);
        if (closeMeanwhile) {
            // The page keeps its draft over the old baseline; the next one merges it.
            page.reset();
            EXPECT_EQ(drafts.count(), 1);
            auto next = open(kId);
            EXPECT_EQ(next->drafts()->personalNotes(), merged);
            EXPECT_EQ(next->drafts()->persBaseline(), QStringLiteral("loro\n") + lines);
            continue;
        }
        QSignalSpy finished(page->drafts(), &NoteDrafts::mergeFinished);
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_FALSE(page->drafts()->mergePending());
        EXPECT_EQ(page->drafts()->personalNotes(), merged);
        EXPECT_EQ(page->drafts()->persBaseline(), QStringLiteral("loro\n") + lines);
        timers.advance(700ms);
        EXPECT_EQ(writes, QStringList{QStringLiteral("mynotes.md")});
        EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), merged);
    }
}

TEST_F(NoteDraftsTest, AFileThatCannotBeReadOrVanishesNeverEmptiesTheDraft)
{
    meeting(kId, {{"notes.md", "# Nota pulita\n"}, {"mynotes.md", "appunti"}});
    auto page = open(kId);
    page->drafts()->setPersonalNotes(QStringLiteral("appunti non salvati"));

    // Bytes that are not UTF-8 in both files: neither draft nor baseline moves.
    writeFile(folder(kId) + QStringLiteral("/notes.md"), "\xff\xfe rotto");
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "\xc3\x28");
    store.reload();
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Nota pulita\n"));
    EXPECT_EQ(page->drafts()->aiBaseline(), QStringLiteral("# Nota pulita\n"));
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("appunti non salvati"));
    EXPECT_EQ(page->drafts()->persBaseline(), QStringLiteral("appunti"));

    // The personal file disappears under the unsaved draft: the draft stays.
    ASSERT_TRUE(QFile::remove(folder(kId) + QStringLiteral("/mynotes.md")));
    store.reload();
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("appunti non salvati"));
    EXPECT_TRUE(page->drafts()->personalDirty());
    timers.advance(700ms);
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("appunti non salvati"));
}

TEST_F(NoteDraftsTest, ADraftThatCouldNotBeWrittenComesBackWithTheNextPage)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "a\nb\nc\n"}});
    auto page = open(kId);
    refuseWrites({QStringLiteral("mynotes.md")});
    page->drafts()->setPersonalNotes(QStringLiteral("a\nb\nc\nmia\n"));
    timers.advance(700ms);
    EXPECT_TRUE(page->drafts()->personalDirty());
    page.reset();
    ASSERT_TRUE(drafts.holds(kId, QStringLiteral("mynotes.md")));

    // Meanwhile another program changed the file; the disk takes writes again.
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "loro\na\nb\nc\n");
    refuseWrites({});
    page = open(kId);
    EXPECT_FALSE(drafts.holds(kId, QStringLiteral("mynotes.md")));
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("loro\na\nb\nc\nmia\n"));
    EXPECT_TRUE(page->drafts()->personalDirty());
    timers.advance(700ms);
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("loro\na\nb\nc\nmia\n"));
}

TEST_F(NoteDraftsTest, AFlushThatFailsAtQuitLeavesAnEmergencyCopyAndSaysWhere)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "prima"}});
    auto page = open(kId);
    refuseWrites({QStringLiteral("mynotes.md"), QStringLiteral("notes.md")});
    page->drafts()->setPersonalNotes(QStringLiteral("appunti della call"));
    page->drafts()->setAiNotesDraft(QStringLiteral("# Nota corretta\n"));

    page->drafts()->applicationQuitting();
    const QString personal = DraftCache::emergencyFolder() + u'/' + kId + QStringLiteral(" mynotes.md");
    const QString ai = DraftCache::emergencyFolder() + u'/' + kId + QStringLiteral(" notes.md");
    EXPECT_EQ(QString::fromUtf8(readFile(personal)), QStringLiteral("appunti della call"));
    EXPECT_EQ(QString::fromUtf8(readFile(ai)), QStringLiteral("# Nota corretta\n"));
    EXPECT_TRUE(logged(personal));
    EXPECT_TRUE(logged(ai));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("prima"));

    // Drafts kept from pages already gone go the same way.
    drafts.keep(QStringLiteral("2026-03-01_08-00-00"), QStringLiteral("mynotes.md"), {QStringLiteral("rimasto"), {}});
    drafts.writeKeptDrafts();
    EXPECT_EQ(
        QString::fromUtf8(readFile(DraftCache::emergencyFolder() + QStringLiteral("/2026-03-01_08-00-00 mynotes.md"))),
        QStringLiteral("rimasto"));
    EXPECT_EQ(drafts.count(), 0);
}

TEST_F(NoteDraftsTest, RestoreKeepsTheUnsavedAndTheReplacedTextAndWritesOnce)
{
    meeting(kId, {{"notes.md", "# Versione uno\n"}, {"mynotes.md", "miei uno"}, {"transcript.txt", kRecorded}});
    auto page = open(kId);

    // From the transcript tab the AI note is restored; the unsaved draft becomes a version.
    page->drafts()->setAiNotesDraft(QStringLiteral("# Versione uno, ritoccata\n"));
    page->setTab(Tab::transcript);
    EXPECT_EQ(page->drafts()->historyFile(), QStringLiteral("notes.md"));
    writes.clear();
    page->drafts()->restoreVersion(QStringLiteral("# Versione zero\n"));
    EXPECT_EQ(disk(kId, QStringLiteral("notes.md")), QStringLiteral("# Versione zero\n"));
    EXPECT_EQ(page->drafts()->aiNotesDraft(), QStringLiteral("# Versione zero\n"));
    EXPECT_FALSE(page->drafts()->aiDirty());
    EXPECT_TRUE(historyTexts(QStringLiteral("notes.md")).contains(QStringLiteral("# Versione uno, ritoccata\n")));
    timers.advance(2s);
    EXPECT_EQ(writes, QStringList{QStringLiteral("notes.md")}); // the flush only; nothing after

    // The personal notes: an edit version was just stored, the replaced text is kept anyway.
    page->setTab(Tab::personal);
    page->drafts()->setPersonalNotes(QStringLiteral("miei due"));
    timers.advance(700ms);
    page->drafts()->setPersonalNotes(QStringLiteral("miei tre"));
    timers.advance(700ms);
    page->drafts()->restoreVersion(QStringLiteral("miei uno"));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("miei uno"));
    EXPECT_FALSE(page->drafts()->personalDirty());
    EXPECT_TRUE(historyTexts(QStringLiteral("mynotes.md")).contains(QStringLiteral("miei tre")));

    // A draft that cannot be written first is not replaced by the restore.
    refuseWrites({QStringLiteral("mynotes.md")});
    page->drafts()->setPersonalNotes(QStringLiteral("da non perdere"));
    page->drafts()->restoreVersion(QStringLiteral("miei due"));
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("da non perdere"));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("miei uno"));
}

TEST_F(NoteDraftsTest, TheEditorsOwnRewritingOfTheTextIsNoEdit)
{
    const QByteArray raw = "Prezzo:\xc2\xa0"
                           "100\xe2\x80\xa8riga\r\naltra\r\n";
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", raw}});
    auto page = open(kId);
    ASSERT_EQ(page->drafts()->personalNotes(), QString::fromUtf8(raw));

    // What a text editor makes of it: plain spaces and line feeds.
    const QString shown = QStringLiteral("Prezzo: 100\nriga\naltra\n");
    page->drafts()->editorLoaded(int(NoteDrafts::Note::personal), shown);
    page->drafts()->editorEdited(int(NoteDrafts::Note::personal), shown);
    EXPECT_FALSE(page->drafts()->personalDirty());
    EXPECT_EQ(timers.pending(), 0);
    timers.advance(1s);
    EXPECT_EQ(readFile(folder(kId) + QStringLiteral("/mynotes.md")), raw);

    page->drafts()->editorEdited(int(NoteDrafts::Note::personal), shown + QStringLiteral("nuova\n"));
    EXPECT_TRUE(page->drafts()->personalDirty());
    EXPECT_EQ(page->drafts()->personalNotes(), shown + QStringLiteral("nuova\n"));
}
