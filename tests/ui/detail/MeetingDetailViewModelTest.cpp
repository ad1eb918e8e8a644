/*
 * Exercises the meeting page's view model without QML, over real files in a temporary store. A
 * test writes a meeting's files, opens a page on it, acts through the page or its drafts, and then
 * compares the page with the disk. Edits to a line of a file first write the pending draft of that
 * file, and several tests depend on that order. Write failures are switched on and off by file
 * name, and time moves only when the test advances the timers.
 */
#include "tests/ui/detail/PageFixture.h"

#include "ui/theme/ThemeManager.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Tab = MeetingDetailViewModel::Tab;

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");
const QByteArray kRecorded = QByteArrayLiteral("Anna presenta la roadmap.\n");

} // namespace

TEST_F(PageTest, OpensOnTheTabTheFilesTheFocusAndTheSearchChoose)
{
    // The expected tab and, apart from it, whether the personal notes open in their reading view
    // instead of the editor.
    struct Case {
        const char *name;
        Files files;
        QString focusFile;
        QString highlight;
        Tab tab;
        bool personalPreview;
    };
    const QByteArray notes = QByteArrayLiteral("# Budget\n- Decisione sul fornitore\n");
    // A meeting with only personal notes opens on them, whatever the focus says. Otherwise the
    // focus picks the tab, with the AI note as default, and search terms then override it with the
    // text that holds them, the AI note before the transcript. Terms found nowhere change nothing.
    // Matching ignores case and accents, so "PERCHE" finds "Perché". The reading view needs
    // personal notes that are not blank, or a focus on them.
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
        // The counter fills one digit of the day, so eight cases give 2026-03-01 to 2026-03-08. A
        // tenth would make "010", which is no day.
        const QString id = QStringLiteral("2026-03-0%1_10-00-00").arg(++n);
        meeting(id, c.files);
        auto page = open(id, c.focusFile, c.highlight);
        EXPECT_EQ(page->tab(), c.tab);
        EXPECT_EQ(page->drafts()->personalPreview(), c.personalPreview);
        EXPECT_FALSE(page->drafts()->personalDirty() || page->drafts()->aiDirty());
        EXPECT_EQ(timers.pending(), 0); // the load writes nothing
    }
}

TEST_F(PageTest, TheOwnerPickerOffersTheNotesOwnersAndThePeople)
{
    // This meeting is never opened; it is there so that one owner can come only from the other
    // meetings.
    meeting(QStringLiteral("2026-03-01_09-00-00"),
        {{"notes.md", "# Altra\n\n## Azioni\n- [ ] **Luca** – preventivo\n"}});
    meeting(kId,
        {{"notes.md", "# Nota\n\n## Azioni\n- [ ] **Marta** – verbale\n"}, {"mynotes.md", "- [ ] **Anna** – sala\n"}});
    // The actions are read from the files just written, and this has to happen before the page
    // gathers its names.
    store.reloadActions();
    auto page = open(kId);
    const QStringList names = page->ownerNames();
    for (const char *name : {"Marta", "Anna", "Luca"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name << " in " << names.join(u',').toStdString();
    // Marta is an owner in the open note and in the store's actions as well, yet must be offered
    // once.
    EXPECT_EQ(names.count(QStringLiteral("Marta")), 1);
    // This note's owners before the others of the people page.
    EXPECT_LT(names.indexOf(QStringLiteral("Marta")), names.indexOf(QStringLiteral("Luca")));
}

TEST_F(PageTest, LineEditsWaitUntilTheDraftOfTheirFileIsWritten)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "- [ ] Chiamare Anna\n"}});
    auto page = open(kId);
    const QString typed = QStringLiteral("- [ ] Chiamare Anna\nappunto nuovo\n");
    // The draft now has a line that the file lacks, so editing the file directly would lose it or
    // act on old text.
    page->drafts()->setPersonalNotes(typed);

    // While the draft cannot be written, each kind of line edit must report failure and leave both
    // sides as they were: the file with its old text, the draft with the typed text and still
    // marked as unsaved.
    refuseWrites({QStringLiteral("mynotes.md")});
    EXPECT_FALSE(page->toggleTodo(QStringLiteral("mynotes.md"), 0));
    EXPECT_FALSE(page->setOwnerOnLine(QStringLiteral("mynotes.md"), 0, QStringLiteral("Bruno")));
    EXPECT_FALSE(page->deleteTodo(QStringLiteral("mynotes.md"), 0));
    EXPECT_FALSE(page->setDueOnLine(QStringLiteral("mynotes.md"), 0, QDateTime(QDate(2026, 3, 9), QTime()), false));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("- [ ] Chiamare Anna\n"));
    EXPECT_EQ(page->drafts()->personalNotes(), typed);
    EXPECT_TRUE(page->drafts()->personalDirty());

    refuseWrites({});
    EXPECT_TRUE(page->toggleTodo(QStringLiteral("mynotes.md"), 0));
    EXPECT_EQ(disk(kId, QStringLiteral("mynotes.md")), QStringLiteral("- [x] Chiamare Anna\nappunto nuovo\n"));
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("- [x] Chiamare Anna\nappunto nuovo\n"));
    EXPECT_FALSE(page->drafts()->personalDirty());
}

TEST_F(PageTest, TrashAfterTheFlushKeepsTheTextAndNoWriteRemakesTheFolder)
{
    meeting(kId, {{"notes.md", "# Nota\n"}, {"mynotes.md", "prima"}});
    auto page = open(kId);
    page->drafts()->setPersonalNotes(QStringLiteral("scritto appena prima del cestino"));

    // The flush comes before the move, since the folder goes to the trash with whatever its files
    // hold at that moment.
    ASSERT_TRUE(drafts.flushMeeting(kId));
    // A copy, so that the argument does not hang on the page's own meeting while the store moves
    // it.
    const Meeting moved = *page->meeting();
    ASSERT_TRUE(store.trash(moved));
    ASSERT_FALSE(QFileInfo::exists(folder(kId)));
    bool inTrash = false;
    // The trashed meeting is found by its id, which it keeps, and read through its own folder,
    // which is a new path.
    for (const Meeting &trashed : store.trashedMeetings()) {
        if (trashed.id == kId) {
            inTrash = true;
            EXPECT_EQ(QString::fromUtf8(readFile(trashed.folder + QStringLiteral("/mynotes.md"))),
                QStringLiteral("scritto appena prima del cestino"));
        }
    }
    EXPECT_TRUE(inTrash);

    // Typing on after the move: the page going away cannot write, and makes no folder.
    page->drafts()->setPersonalNotes(QStringLiteral("dopo"));
    // Closing the page is the last chance to write the draft. The folder is gone, so the write
    // must fail and not create it again.
    page.reset();
    EXPECT_FALSE(QFileInfo::exists(folder(kId)));
    // The text that could not be written is still held after the page is gone, and a later flush
    // fails for the same reason instead of dropping it.
    EXPECT_TRUE(drafts.holds(kId, QStringLiteral("mynotes.md")));
    EXPECT_FALSE(drafts.flushMeeting(kId));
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
    // Seconds are rounded before they are split: 3599.6 becomes 3600, shown as 1:00:00, while
    // 3599.4 becomes 3599, which is 59 × 60 + 59, shown as 59:59. Truncating would give 59:59 for
    // both. A stored URL alone makes the meeting count as published.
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
        // None of these metas holds a date, and the page must show one all the same.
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
    // Picking a day changes only the editor's value; the meeting keeps its date until it is saved.
    page->setEditDay(QDate(2025, 12, 24));
    page->setShowDatePicker(false); // dismissed
    // Reads the store again, so that a date written by mistake would show up.
    store.reload();
    EXPECT_EQ(page->meeting()->date, original);

    page->openDateEditor();
    EXPECT_EQ(page->editDate(), original); // the unsaved choice is overwritten
    page->setEditDay(QDate(2025, 12, 24));
    page->saveDate();
    EXPECT_FALSE(page->showDatePicker());
    // The editor picks a local calendar day, so the comparison is in local time; in UTC the day
    // could differ. Saving replaces the day and keeps the time of day.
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
    // Characters that file names cannot hold are dropped, not replaced: the colon and the slash
    // go, which joins "budget" and "Q2".
    EXPECT_EQ(page->exportName(), QStringLiteral("Riunione budgetQ2"));

    page->drafts()->setAiNotesDraft(QStringLiteral("# Budget, non salvato\n"));
    EXPECT_EQ(page->tabText(), QStringLiteral("# Budget\n")); // the saved note, not the draft
    EXPECT_EQ(page->wordExportName(), page->exportName());
    page->setTab(Tab::transcript);
    EXPECT_EQ(page->tabText(), QString::fromUtf8(kRecorded));
    // The suffix keeps the transcript's Word file from taking the name of the note's.
    EXPECT_EQ(page->wordExportName(), page->exportName() + QStringLiteral(" - trascrizione"));
    page->setTab(Tab::ask);
    EXPECT_TRUE(page->tabText().isEmpty());

    // The tab is still the one without text of its own: the summary copied is the saved AI note,
    // whatever tab is open.
    page->copySummary();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# Budget\n"));
    EXPECT_EQ(page->notice()->text(), QStringLiteral("Riepilogo copiato"));
    // The notice clears itself on a timer, and advancing the clock by hand spares the test a real
    // wait.
    timers.advance(2s);
    EXPECT_TRUE(page->notice()->text().isEmpty());

    ThemeManager &theme = ThemeManager::shared();
    theme.setTextSize(TextSize::Large);
    // The first step goes from Large to XLarge and the second finds no larger size, so it must
    // stay there and not wrap round.
    page->enlargeText();
    page->enlargeText();
    EXPECT_EQ(theme.textSize(), TextSize::XLarge);
    // More steps than it takes to go from XLarge through Large and Medium to Small, so the lower
    // end must hold as well.
    for (int i = 0; i < 4; ++i)
        page->reduceText();
    EXPECT_EQ(theme.textSize(), TextSize::Small);
}
