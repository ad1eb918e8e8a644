/*
 * Covers the to-dos of the personal notes that the AI note lacks, first as a plain function over
 * two texts, then through the page. The function returns the rows' text and, for each row, the
 * line it came from; the page uses that map to turn a row number into a line of the file. Because
 * the map is only good for the text it was made from, a pending draft has to be on disk before a
 * row is edited or an action added.
 */
#include "tests/ui/detail/PageFixture.h"

#include "ui/detail/ManualActions.h"

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("2026-03-02_09-00-00");
const QString kMine = QStringLiteral("mynotes.md");

} // namespace

// The to-dos written by hand under the AI note: which rows the list holds, and the page's row
// actions and new-action sheet over "mynotes.md".
class ManualRowsTest : public PageTest
{
protected:
    // The AI note always holds one to-do, "Mandare il verbale", so the same to-do in the given
    // personal notes must not be listed again.
    void recorded(const QByteArray &mine)
    {
        meeting(kId,
            {{"meta.json", R"({"title":"Budget","folder":"Acme"})"},
                {"notes.md", "# Budget\n- [ ] Mandare il verbale\n"},
                {"transcript.txt", "Partiamo dal budget. Va bene.\n"},
                {"mynotes.md", mine},
                {"transcript.json", R"([{"start":1.0,"end":3.0,"text":"Partiamo dal budget","speaker":"me"}])"}});
    }
};

TEST(ManualActionsTest, PersonalToDosTheAINoteDoesNotHoldAreListedWithTheirLines)
{
    // The line numbers count from zero in the personal text, headings and blank lines included.
    struct Case {
        const char *name;
        QString ai;
        QString mine;
        QString text;
        QList<int> lines;
    };
    // Letter case, spacing, time labels, the state marker and the tick do not tell two to-dos
    // apart; a due date or an owner prefix does. Personal to-dos are compared with the AI note and
    // not with each other, so two equal ones both stay. In the last case the lines are heading 0,
    // blank 1, known to-do 2, heading 3, "Nuova" 4, blank 5 and "Fatta" 6, which gives 4 and 6.
    // Rows keep their indentation and their capital X.
    const QList<Case> cases{
        {"letter case", QStringLiteral("- [ ] Mandare il verbale"), QStringLiteral("- [x] mandare IL verbale"), {}, {}},
        {"a time label and doubled spaces",
            QStringLiteral("- [ ] Chiamare  Anna [12:05]"),
            QStringLiteral("- [ ] [1:02:03] Chiamare Anna"),
            {},
            {}},
        {"a state marker",
            QStringLiteral("- [ ] ⏳ Aspettare il preventivo"),
            QStringLiteral("- [ ] 📨 Aspettare il preventivo"),
            {},
            {}},
        {"a due date on one side",
            QStringLiteral("- [ ] Pagare 📅 2026-03-10"),
            QStringLiteral("- [ ] Pagare"),
            QStringLiteral("- [ ] Pagare"),
            {0}},
        {"different due dates",
            QStringLiteral("- [ ] Pagare 📅 2026-03-10"),
            QStringLiteral("- [ ] Pagare 📅 2026-03-11"),
            QStringLiteral("- [ ] Pagare 📅 2026-03-11"),
            {0}},
        {"the same due date",
            QStringLiteral("- [ ] Pagare 📅 2026-03-10"),
            QStringLiteral("- [ ] pagare 📅 2026-03-10"),
            {},
            {}},
        {"an owner prefix",
            QStringLiteral("- [ ] Pagare"),
            QStringLiteral("- [ ] Anna: Pagare"),
            QStringLiteral("- [ ] Anna: Pagare"),
            {0}},
        {"equal personal to-dos",
            {},
            QStringLiteral("- [ ] Uno\n- [ ] Uno"),
            QStringLiteral("- [ ] Uno\n- [ ] Uno"),
            {0, 1}},
        {"an empty to-do and prose", {}, QStringLiteral("- [ ] \n- [ ] 📅 2026-03-10\nTesto\n- Punto"), {}, {}},
        {"headings between",
            QStringLiteral("# Nota\n- [ ] Già qui"),
            QStringLiteral("# Mie\n\n- [ ] Già qui\n## Altro\n  - [ ] Nuova\n\n- [X] Fatta"),
            QStringLiteral("  - [ ] Nuova\n- [X] Fatta"),
            {4, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ManualActions::Rows rows = ManualActions::belowAINote(c.ai, c.mine);
        EXPECT_EQ(rows.text, c.text);
        EXPECT_EQ(rows.lineMap, c.lines);
    }
    // The key is lower case, with the double space folded and the time label dropped; a to-do
    // without a due date ends in "|0". A line that is no to-do has an empty key.
    EXPECT_EQ(ManualActions::todoKey(QStringLiteral("- [ ] Chiamare  Anna [0:05] ")),
        QStringLiteral("chiamare anna|0"));
    EXPECT_TRUE(ManualActions::todoKey(QStringLiteral("Testo")).isEmpty());
}

TEST_F(ManualRowsTest, ARowUnderTheAINoteEditsItsOwnLineOfThePersonalNotes)
{
    recorded("# Mie\n- [ ] Mandare il verbale\n## Poi\n- [ ] Prima\n\n### Dopo\n- [ ] Seconda");
    auto page = open(kId);
    EXPECT_EQ(page->manualActionsText(), QStringLiteral("- [ ] Prima\n- [ ] Seconda"));
    EXPECT_EQ(page->manualLineMap(), (QList<int>{3, 6}));

    ASSERT_TRUE(page->manualToggle(1));
    EXPECT_EQ(disk(kId, kMine),
        QStringLiteral("# Mie\n- [ ] Mandare il verbale\n## Poi\n- [ ] Prima\n\n### Dopo\n- [x] Seconda"));
    // The draft must take up the new text too, or its next write would undo the tick.
    EXPECT_EQ(page->drafts()->personalNotes(), disk(kId, kMine));
    EXPECT_EQ(page->manualActionsText(), QStringLiteral("- [ ] Prima\n- [x] Seconda")) << "still listed, done";
    EXPECT_FALSE(page->manualToggle(2)) << "a row out of range does nothing";
    EXPECT_FALSE(page->manualDelete(-1));

    // An edit typed just before is written first, and the row still finds its line.
    page->drafts()->setPersonalNotes(u"Nuova riga\n" + page->drafts()->personalNotes());
    ASSERT_TRUE(page->manualDelete(0));
    EXPECT_EQ(disk(kId, kMine),
        QStringLiteral("Nuova riga\n# Mie\n- [ ] Mandare il verbale\n## Poi\n\n### Dopo\n- [x] Seconda"));
}

// The new-action sheet writes "mynotes.md" and the page reads the file back: a draft not yet
// written would be replaced, so it is written before the sheet opens.
TEST_F(ManualRowsTest, TheNewActionSheetOpensOnlyOnceThePersonalNotesAreOnDisk)
{
    recorded("Appunti");
    auto page = open(kId);
    page->drafts()->setPersonalNotes(QStringLiteral("Appunti e altro"));
    // With the write refused the sheet stays shut, the page reports the failure and the typed text
    // is kept.
    refuseWrites({kMine});
    EXPECT_FALSE(page->openNewAction());
    EXPECT_FALSE(page->showNewAction());
    EXPECT_TRUE(page->notice()->failure());
    EXPECT_EQ(page->drafts()->personalNotes(), QStringLiteral("Appunti e altro"));

    refuseWrites({});
    ASSERT_TRUE(page->openNewAction());
    EXPECT_TRUE(page->showNewAction());
    EXPECT_EQ(disk(kId, kMine), QStringLiteral("Appunti e altro"));
    // What the sheet does, then the page's answer to it.
    ASSERT_TRUE(
        store.addManualAction(QStringLiteral("Chiamare Marco"), *page->meeting(), std::nullopt, std::nullopt, false)
            .has_value());
    page->newActionCreated();
    // Only the start and the presence of the new to-do are checked, which leaves its exact place
    // below the text open.
    EXPECT_TRUE(page->drafts()->personalNotes().startsWith(QStringLiteral("Appunti e altro")));
    EXPECT_TRUE(page->drafts()->personalNotes().contains(QStringLiteral("- [ ] Chiamare Marco")));
    // Text read back from the file is not an edit, so nothing is left to write.
    EXPECT_FALSE(page->drafts()->personalDirty());
    EXPECT_TRUE(page->manualActionsText().contains(QStringLiteral("Chiamare Marco")));
}
