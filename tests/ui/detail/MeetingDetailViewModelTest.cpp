#include "tests/ui/detail/PageFixture.h"

#include "Core/files/NoteHistory.h"
#include "ui/detail/MeetingFilesWatcher.h"
#include "ui/theme/ThemeManager.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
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

} // namespace

TEST_F(PageTest, OpensOnTheTabTheFilesTheFocusAndTheSearchChoose)
{
    struct Case {
        const char *name;
        Files files;
        QString focusFile;
        QString highlight;
        Tab tab;
        bool personalPreview;
    };
    const QByteArray notes = QByteArrayLiteral("# Budget\n- Decisione sul fornitore\n");
    const QList<Case> cases = {
        {"recording, nothing asked: the AI note; blank personal notes in the editor",
            {{"notes.md", notes}, {"transcript.txt", kRecorded}, {"mynotes.md", " \n\t\n"}},
            {},
            {},
            Tab::ai,
            false},
        {"personal notes with text open in their reading view",
            {{"notes.md", notes}, {"mynotes.md", "appunto"}},
            {},
            {},
            Tab::ai,
            true},
        {"no recording wins over a focus on the AI note",
            {{"mynotes.md", "solo appunti"}},
            QStringLiteral("notes.md"),
            {},
            Tab::personal,
            true},
        {"a focus on empty personal notes shows their reading view",
            {{"notes.md", notes}},
            QStringLiteral("mynotes.md"),
            {},
            Tab::personal,
            true},
        {"terms in the AI draft and the transcript: the AI note",
            {{"notes.md", notes}, {"transcript.txt", "Il fornitore costa troppo.\n"}},
            {},
            QStringLiteral("fornitore"),
            Tab::ai,
            false},
        {"terms only in the transcript, folded: the transcript",
            {{"notes.md", notes}, {"transcript.txt", "Perché la roadmap slitta?\n"}},
            {},
            QStringLiteral("PERCHE"),
            Tab::transcript,
            false},
        {"terms only in the personal notes",
            {{"notes.md", notes}, {"mynotes.md", "Chiedere a Nicolò"}},
            {},
            QStringLiteral("nicolo"),
            Tab::personal,
            true},
        {"terms nowhere leave the tab chosen before",
            {{"notes.md", notes}},
            QStringLiteral("mynotes.md"),
            QStringLiteral("inesistente"),
            Tab::personal,
            true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("2026-03-0%1_10-00-00").arg(++n);
        meeting(id, c.files);
        auto page = open(id, c.focusFile, c.highlight);
        EXPECT_EQ(page->tab(), c.tab);
        EXPECT_EQ(page->personalPreview(), c.personalPreview);
        EXPECT_FALSE(page->personalDirty() || page->aiDirty());
        EXPECT_EQ(timers.pending(), 0); // the load writes nothing
    }
}

TEST_F(PageTest, TypingWritesOnce700MillisecondsAfterTheLastChange)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "primo"}});
    auto page = open(kId);

    page->setPersonalNotes(QStringLiteral("primo a"));
    timers.advance(500ms);
    page->setPersonalNotes(QStringLiteral("primo ab"));
    timers.advance(699ms);
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("primo"));
    timers.advance(1ms);
    EXPECT_EQ(writes, QStringList{QStringLiteral("mynotes.md")});
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("primo ab"));
    EXPECT_FALSE(page->personalDirty());

    // Both drafts within the delay: one flush, the personal notes first.
    writes.clear();
    page->setAiNotesDraft(QStringLiteral("# Nota\nin più\n"));
    timers.advance(300ms);
    page->setPersonalNotes(QStringLiteral("secondo"));
    timers.advance(700ms);
    EXPECT_EQ(writes, (QStringList{QStringLiteral("mynotes.md"), QStringLiteral("notes.md")}));
    EXPECT_EQ(disk(kId, QStringLiteral("notes.md")), QStringLiteral("# Nota\nin più\n"));

    // Back to the baseline: clean at once, and the pending save finds nothing to write.
    writes.clear();
    page->setPersonalNotes(QStringLiteral("secondo!"));
    EXPECT_TRUE(page->personalDirty());
    page->setPersonalNotes(QStringLiteral("secondo"));
    EXPECT_FALSE(page->personalDirty());
    timers.advance(700ms);
    EXPECT_TRUE(writes.isEmpty());

    // A page that goes within the delay writes at once.
    page->setPersonalNotes(QStringLiteral("all'ultimo"));
    page.reset();
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("all'ultimo"));
    EXPECT_EQ(drafts.count(), 0);
}

TEST_F(PageTest, DiskChangesReachCleanDraftsAndMergeIntoDirtyOnes)
{
    meeting(kId,
        {{"notes.md", "# Nota\n- [ ] Chiamare Anna\n- Budget\n"}, {"mynotes.md", "riga uno\nriga due\nriga tre\n"}});
    auto page = open(kId);

    // A store change with the disk as the page knows it changes nothing, dirty or not.
    page->setPersonalNotes(QStringLiteral("riga uno\nriga due\nriga tre\nmia\n"));
    store.reload();
    EXPECT_EQ(page->personalNotes(), QStringLiteral("riga uno\nriga due\nriga tre\nmia\n"));
    EXPECT_TRUE(page->personalDirty());

    // Another program edits both files.
    writeFile(folder(kId) + QStringLiteral("/notes.md"), "# Nota\n- [x] Chiamare Anna\n- Budget\n");
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "loro\nriga uno\nriga due\nriga tre\n");
    writes.clear();
    store.reload();

    // Clean: the draft follows the disk, nothing to write.
    EXPECT_EQ(page->aiNotesDraft(), QStringLiteral("# Nota\n- [x] Chiamare Anna\n- Budget\n"));
    EXPECT_FALSE(page->aiDirty());
    // Dirty: both sides' lines, the disk as the new baseline, the merge written 0.7 s later.
    EXPECT_EQ(page->personalNotes(), QStringLiteral("loro\nriga uno\nriga due\nriga tre\nmia\n"));
    EXPECT_EQ(page->persBaseline(), QStringLiteral("loro\nriga uno\nriga due\nriga tre\n"));
    EXPECT_TRUE(page->personalDirty());
    timers.advance(700ms);
    EXPECT_EQ(writes, QStringList{QStringLiteral("mynotes.md")});
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("loro\nriga uno\nriga due\nriga tre\nmia\n"));
}

// Another editor writes the note files while the page is open, with no reload of the store:
// the page sees the change itself, shows it, and the next save keeps it.
TEST_F(PageTest, EditsMadeBesideThePageAreShownAndKeptByTheNextSave)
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
    ASSERT_TRUE(until([&] { return page->aiNotesDraft().contains(u"Aggiunta da un altro editor"); }));
    EXPECT_FALSE(page->aiDirty());

    // A dirty draft takes an edit saved the way editors save (a new file renamed over the old).
    page->setPersonalNotes(QStringLiteral("riga uno\nriga due\nmia\n"));
    const QString replacement = folder(kId) + QStringLiteral("/.mynotes.md.swp");
    writeFile(replacement, "loro\nriga uno\nriga due\n");
    ASSERT_TRUE(QFile::remove(folder(kId) + QStringLiteral("/mynotes.md")));
    ASSERT_TRUE(QFile::rename(replacement, folder(kId) + QStringLiteral("/mynotes.md")));
    ASSERT_TRUE(until([&] { return page->personalNotes().startsWith(u"loro\n"); }));
    EXPECT_EQ(page->personalNotes(), QStringLiteral("loro\nriga uno\nriga due\nmia\n"));
    timers.advance(700ms);
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("loro\nriga uno\nriga due\nmia\n"));

    // Still watched after the rename: a second edit in place arrives too, and a save due at the
    // same moment merges it before writing instead of writing over it.
    page->setPersonalNotes(QStringLiteral("loro\nriga uno\nriga due\nmia\nancora mia\n"));
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "loro\nriga uno\nriga due\nmia\ndi nuovo loro\n");
    EXPECT_TRUE(page->flushSaves());
    const QString kept = disk(kId, QStringLiteral("mynotes.md"));
    EXPECT_TRUE(kept.contains(u"di nuovo loro")) << kept.toStdString();
    EXPECT_TRUE(kept.contains(u"ancora mia")) << kept.toStdString();
    ASSERT_TRUE(until([&] { return page->personalNotes() == kept; }));
    EXPECT_FALSE(page->personalDirty());
}

// The owner picker of a note's to-dos offers the owners this very note names and the people
// of the people page, also for a meeting of no project, after the project's known names.
TEST_F(PageTest, TheOwnerPickerOffersTheNotesOwnersAndThePeople)
{
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        {{"notes.md", "# Altra\n\n## Azioni\n- [ ] **Luca** – preventivo\n"}});
    meeting(kId,
        {{"notes.md", "# Nota\n\n## Azioni\n- [ ] **Marta** – verbale\n"}, {"mynotes.md", "- [ ] **Anna** – sala\n"}});
    store.reloadActions();
    auto page = open(kId);
    const QStringList names = page->ownerNames();
    for (const char *name : {"Marta", "Anna", "Luca"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name << " in " << names.join(u',').toStdString();
    EXPECT_EQ(names.count(QStringLiteral("Marta")), 1);
    // This note's owners before the others of the people page.
    EXPECT_LT(names.indexOf(QStringLiteral("Marta")), names.indexOf(QStringLiteral("Luca")));
}

TEST_F(PageTest, ALongMergeRunsAsideWithTheSavesHeldAndKeepsTheTypingOfMeanwhile)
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
    MeetingDetailViewModel::setMergeGateForTests([&held] { held.acquire(); });
    const auto releaseMerges = qScopeGuard([&held] {
        held.release(1000);
        MeetingDetailViewModel::setMergeGateForTests({});
    });
    for (const bool closeMeanwhile : {false, true}) {
        SCOPED_TRACE(closeMeanwhile ? "page closed during the merge" : "page kept open");
        writeFile(folder(kId) + QStringLiteral("/mynotes.md"), lines.toUtf8());
        store.reload();
        auto page = open(kId);
        page->setPersonalNotes(lines + QStringLiteral("mia\n"));
        writeFile(folder(kId) + QStringLiteral("/mynotes.md"), (QStringLiteral("loro\n") + lines).toUtf8());
        writes.clear();
        store.reload();
        ASSERT_TRUE(page->mergePending());

        // Typing goes on; no save may write the draft over what the disk brought.
        page->setPersonalNotes(lines + QStringLiteral("mia\nancora\n"));
        timers.advance(700ms);
        EXPECT_FALSE(page->flushSaves());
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
            EXPECT_EQ(next->personalNotes(), merged);
            EXPECT_EQ(next->persBaseline(), QStringLiteral("loro\n") + lines);
            continue;
        }
        QSignalSpy finished(page.get(), &MeetingDetailViewModel::mergeFinished);
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_FALSE(page->mergePending());
        EXPECT_EQ(page->personalNotes(), merged);
        EXPECT_EQ(page->persBaseline(), QStringLiteral("loro\n") + lines);
        timers.advance(700ms);
        EXPECT_EQ(writes, QStringList{QStringLiteral("mynotes.md")});
        EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), merged);
    }
}

TEST_F(PageTest, AFileThatCannotBeReadOrVanishesNeverEmptiesTheDraft)
{
    meeting(kId, {{"notes.md", "# Nota pulita\n"}, {"mynotes.md", "appunti"}});
    auto page = open(kId);
    page->setPersonalNotes(QStringLiteral("appunti non salvati"));

    // Bytes that are not UTF-8 in both files: neither draft nor baseline moves.
    writeFile(folder(kId) + QStringLiteral("/notes.md"), "\xff\xfe rotto");
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "\xc3\x28");
    store.reload();
    EXPECT_EQ(page->aiNotesDraft(), QStringLiteral("# Nota pulita\n"));
    EXPECT_EQ(page->aiBaseline(), QStringLiteral("# Nota pulita\n"));
    EXPECT_EQ(page->personalNotes(), QStringLiteral("appunti non salvati"));
    EXPECT_EQ(page->persBaseline(), QStringLiteral("appunti"));

    // The personal file disappears under the unsaved draft: the draft stays.
    ASSERT_TRUE(QFile::remove(folder(kId) + QStringLiteral("/mynotes.md")));
    store.reload();
    EXPECT_EQ(page->personalNotes(), QStringLiteral("appunti non salvati"));
    EXPECT_TRUE(page->personalDirty());
    timers.advance(700ms);
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("appunti non salvati"));
}

TEST_F(PageTest, LineEditsWaitUntilTheDraftOfTheirFileIsWritten)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "- [ ] Chiamare Anna\n"}});
    auto page = open(kId);
    const QString typed = QStringLiteral("- [ ] Chiamare Anna\nappunto nuovo\n");
    page->setPersonalNotes(typed);

    refuseWrites({QStringLiteral("mynotes.md")});
    EXPECT_FALSE(page->toggleTodo(QStringLiteral("mynotes.md"), 0));
    EXPECT_FALSE(page->setOwnerOnLine(QStringLiteral("mynotes.md"), 0, QStringLiteral("Bruno")));
    EXPECT_FALSE(page->deleteTodo(QStringLiteral("mynotes.md"), 0));
    EXPECT_FALSE(page->setDueOnLine(QStringLiteral("mynotes.md"), 0, QDateTime(QDate(2026, 3, 9), QTime()), false));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("- [ ] Chiamare Anna\n"));
    EXPECT_EQ(page->personalNotes(), typed);
    EXPECT_TRUE(page->personalDirty());

    refuseWrites({});
    EXPECT_TRUE(page->toggleTodo(QStringLiteral("mynotes.md"), 0));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("- [x] Chiamare Anna\nappunto nuovo\n"));
    EXPECT_EQ(page->personalNotes(), QStringLiteral("- [x] Chiamare Anna\nappunto nuovo\n"));
    EXPECT_FALSE(page->personalDirty());
}

TEST_F(PageTest, TrashAfterTheFlushKeepsTheTextAndNoWriteRemakesTheFolder)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "prima"}});
    auto page = open(kId);
    page->setPersonalNotes(QStringLiteral("scritto appena prima del cestino"));

    ASSERT_TRUE(drafts.flushMeeting(kId));
    const Meeting moved = *page->meeting();
    ASSERT_TRUE(store.trash(moved));
    ASSERT_FALSE(QFileInfo::exists(folder(kId)));
    bool inTrash = false;
    for (const Meeting &trashed : store.trashedMeetings()) {
        if (trashed.id == kId) {
            inTrash = true;
            EXPECT_EQ(QString::fromUtf8(readFile(trashed.folder + QStringLiteral("/mynotes.md"))),
                QStringLiteral("scritto appena prima del cestino"));
        }
    }
    EXPECT_TRUE(inTrash);

    // Typing on after the move: the page going away cannot write, and makes no folder.
    page->setPersonalNotes(QStringLiteral("dopo"));
    page.reset();
    EXPECT_FALSE(QFileInfo::exists(folder(kId)));
    EXPECT_TRUE(drafts.holds(kId, QStringLiteral("mynotes.md")));
    EXPECT_FALSE(drafts.flushMeeting(kId));
}

TEST_F(PageTest, ADraftThatCouldNotBeWrittenComesBackWithTheNextPage)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "a\nb\nc\n"}});
    auto page = open(kId);
    refuseWrites({QStringLiteral("mynotes.md")});
    page->setPersonalNotes(QStringLiteral("a\nb\nc\nmia\n"));
    timers.advance(700ms);
    EXPECT_TRUE(page->personalDirty());
    page.reset();
    ASSERT_TRUE(drafts.holds(kId, QStringLiteral("mynotes.md")));

    // Meanwhile another program changed the file; the disk takes writes again.
    writeFile(folder(kId) + QStringLiteral("/mynotes.md"), "loro\na\nb\nc\n");
    refuseWrites({});
    page = open(kId);
    EXPECT_FALSE(drafts.holds(kId, QStringLiteral("mynotes.md")));
    EXPECT_EQ(page->personalNotes(), QStringLiteral("loro\na\nb\nc\nmia\n"));
    EXPECT_TRUE(page->personalDirty());
    timers.advance(700ms);
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("loro\na\nb\nc\nmia\n"));
}

TEST_F(PageTest, AFlushThatFailsAtQuitLeavesAnEmergencyCopyAndSaysWhere)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "prima"}});
    auto page = open(kId);
    refuseWrites({QStringLiteral("mynotes.md"), QStringLiteral("notes.md")});
    page->setPersonalNotes(QStringLiteral("appunti della call"));
    page->setAiNotesDraft(QStringLiteral("# Nota corretta\n"));

    page->applicationQuitting();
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

TEST_F(PageTest, RestoreKeepsTheUnsavedAndTheReplacedTextAndWritesOnce)
{
    meeting(kId, {{"notes.md", "# Versione uno\n"}, {"mynotes.md", "miei uno"}, {"transcript.txt", kRecorded}});
    auto page = open(kId);

    // From the transcript tab the AI note is restored; the unsaved draft becomes a version.
    page->setAiNotesDraft(QStringLiteral("# Versione uno, ritoccata\n"));
    page->setTab(Tab::transcript);
    EXPECT_EQ(page->historyFile(), QStringLiteral("notes.md"));
    writes.clear();
    page->restoreVersion(QStringLiteral("# Versione zero\n"));
    EXPECT_EQ(disk(kId, QStringLiteral("notes.md")), QStringLiteral("# Versione zero\n"));
    EXPECT_EQ(page->aiNotesDraft(), QStringLiteral("# Versione zero\n"));
    EXPECT_FALSE(page->aiDirty());
    EXPECT_TRUE(historyTexts(QStringLiteral("notes.md")).contains(QStringLiteral("# Versione uno, ritoccata\n")));
    timers.advance(2s);
    EXPECT_EQ(writes, QStringList{QStringLiteral("notes.md")}); // the flush only; nothing after

    // The personal notes: an edit version was just stored, the replaced text is kept anyway.
    page->setTab(Tab::personal);
    page->setPersonalNotes(QStringLiteral("miei due"));
    timers.advance(700ms);
    page->setPersonalNotes(QStringLiteral("miei tre"));
    timers.advance(700ms);
    page->restoreVersion(QStringLiteral("miei uno"));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("miei uno"));
    EXPECT_FALSE(page->personalDirty());
    EXPECT_TRUE(historyTexts(QStringLiteral("mynotes.md")).contains(QStringLiteral("miei tre")));

    // A draft that cannot be written first is not replaced by the restore.
    refuseWrites({QStringLiteral("mynotes.md")});
    page->setPersonalNotes(QStringLiteral("da non perdere"));
    page->restoreVersion(QStringLiteral("miei due"));
    EXPECT_EQ(page->personalNotes(), QStringLiteral("da non perdere"));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("miei uno"));
}

TEST_F(PageTest, TheEditorsOwnRewritingOfTheTextIsNoEdit)
{
    const QByteArray raw = "Prezzo:\xc2\xa0"
                           "100\xe2\x80\xa8riga\r\naltra\r\n";
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", raw}});
    auto page = open(kId);
    ASSERT_EQ(page->personalNotes(), QString::fromUtf8(raw));

    // What a text editor makes of it: plain spaces and line feeds.
    const QString shown = QStringLiteral("Prezzo: 100\nriga\naltra\n");
    page->editorLoaded(int(MeetingDetailViewModel::Note::personal), shown);
    page->editorEdited(int(MeetingDetailViewModel::Note::personal), shown);
    EXPECT_FALSE(page->personalDirty());
    EXPECT_EQ(timers.pending(), 0);
    timers.advance(1s);
    EXPECT_EQ(readFile(folder(kId) + QStringLiteral("/mynotes.md")), raw);

    page->editorEdited(int(MeetingDetailViewModel::Note::personal), shown + QStringLiteral("nuova\n"));
    EXPECT_TRUE(page->personalDirty());
    EXPECT_EQ(page->personalNotes(), shown + QStringLiteral("nuova\n"));
}

TEST_F(PageTest, HeaderPillsFollowTheMeeting)
{
    struct Case {
        const char *name;
        QByteArray meta;
        QString duration;
        QString project;
        bool published;
    };
    const QList<Case> cases = {
        {"just under an hour rounds up",
            R"({"duration":3599.6,"folder":"Acme"})",
            QStringLiteral("1:00:00"),
            QStringLiteral("Acme"),
            false},
        {"minutes and seconds", R"({"duration":3599.4})", QStringLiteral("59:59"), {}, false},
        {"no duration, no audio: no pill", R"({"publishedURL":"https://x.example/p"})", {}, {}, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("2026-03-0%1_10-00-00").arg(++n);
        meeting(id, {{"meta.json", c.meta}, {"notes.md", "# Titolo\n"}});
        auto page = open(id);
        EXPECT_EQ(page->durationText(), c.duration);
        EXPECT_EQ(page->projectName(), c.project);
        EXPECT_EQ(page->sharing()->published(), c.published);
        EXPECT_FALSE(page->dateText().isEmpty());
    }
}

TEST_F(PageTest, TheDateEditorSavesOnlyWithSalva)
{
    meeting(kId, {{"notes.md", "# Nota\n"}});
    auto page = open(kId);
    const QDateTime original = page->meeting()->date;

    page->openDateEditor();
    EXPECT_TRUE(page->showDatePicker());
    EXPECT_EQ(page->editDate(), original);
    page->setEditDay(QDate(2025, 12, 24));
    page->setShowDatePicker(false); // dismissed
    store.reload();
    EXPECT_EQ(page->meeting()->date, original);

    page->openDateEditor();
    EXPECT_EQ(page->editDate(), original); // the unsaved choice is overwritten
    page->setEditDay(QDate(2025, 12, 24));
    page->saveDate();
    EXPECT_FALSE(page->showDatePicker());
    const QDateTime saved = page->meeting()->date.toLocalTime();
    EXPECT_EQ(saved.date(), QDate(2025, 12, 24));
    EXPECT_EQ(saved.time(), original.toLocalTime().time());
}

TEST_F(PageTest, TheToolbarRowFollowsTheTabAndTheSavedNote)
{
    meeting(kId,
        {{"meta.json", R"({"title":"Riunione: budget/Q2"})"},
            {"notes.md", "# Budget\n"},
            {"transcript.txt", kRecorded}});
    auto page = open(kId);
    EXPECT_EQ(page->exportName(), QStringLiteral("Riunione budgetQ2"));

    page->setAiNotesDraft(QStringLiteral("# Budget, non salvato\n"));
    EXPECT_EQ(page->tabText(), QStringLiteral("# Budget\n")); // the saved note, not the draft
    EXPECT_EQ(page->wordExportName(), page->exportName());
    page->setTab(Tab::transcript);
    EXPECT_EQ(page->tabText(), QString::fromUtf8(kRecorded));
    EXPECT_EQ(page->wordExportName(), page->exportName() + QStringLiteral(" - trascrizione"));
    page->setTab(Tab::ask);
    EXPECT_TRUE(page->tabText().isEmpty());

    page->copySummary();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# Budget\n"));
    EXPECT_EQ(page->notice()->text(), QStringLiteral("Riepilogo copiato"));
    timers.advance(2s);
    EXPECT_TRUE(page->notice()->text().isEmpty());

    ThemeManager &theme = ThemeManager::shared();
    theme.setTextSize(TextSize::Large);
    page->enlargeText();
    page->enlargeText();
    EXPECT_EQ(theme.textSize(), TextSize::XLarge);
    for (int i = 0; i < 4; ++i)
        page->reduceText();
    EXPECT_EQ(theme.textSize(), TextSize::Small);
}
