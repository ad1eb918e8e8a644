/*
 * Checks the way from a note's text to what its view shows: a line becomes a block, a to-do's text
 * loses its markers, rows get line numbers, styles and marks, and a list model serves them. The
 * first tests run tables of cases through static functions. The model tests also count signals, so
 * an update that resets the model or announces too many rows fails even when the data is right.
 * The date locale and the shared clock are global to the process, and the tests that set them
 * clear them on their last lines.
 */
#include "ui/notes/DueChipText.h"
#include "ui/notes/NoteBlock.h"
#include "ui/notes/NoteRenderModel.h"
#include "ui/notes/NoteRow.h"
#include "ui/notes/NoteTodo.h"

#include "Core/base/Clock.h"
#include "Core/base/DateText.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "tests/ai/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Kind = NoteBlock::Kind;

// An empty block means that the line yields no row at all, as opposed to a paragraph with odd
// text.
struct BlockCase {
    const char *line;
    std::optional<NoteBlock> block;
};

// Returns an optional so that the table's entries compare directly with what NoteBlock::parse
// returns.
std::optional<NoteBlock> block(Kind kind, const char *text, bool done = false)
{
    return NoteBlock{kind, done, QString::fromUtf8(text)};
}

// A date in the machine's local time, since no zone is given; callers that need a clock value
// convert it with toUTC.
QDateTime local(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

} // namespace

TEST(NoteBlockTest, ClassifiesLinesByTheirFirstMatchingPrefix)
{
    // The line is trimmed before its prefix is tested. That is why "- [ ] " becomes a bullet:
    // without its last space the to-do prefix no longer matches, "- " does, and "[ ]" is left as
    // the text. A prefix needs its space, so "#Title" stays a paragraph with the sign in it.
    const std::vector<BlockCase> cases = {
        {"", std::nullopt},
        {" \t\u00A0\u2003", std::nullopt}, // spaces of every kind and tabs only
        {"# Riunione", block(Kind::title, "Riunione")},
        {"  ## Riepilogo", block(Kind::heading, "Riepilogo")},
        {"##Riepilogo", block(Kind::paragraph, "##Riepilogo")},
        {"### Dettagli", block(Kind::subheading, "Dettagli")},
        {"#### x", block(Kind::paragraph, "#### x")},
        {"####x", block(Kind::paragraph, "####x")},
        {"#Title", block(Kind::paragraph, "#Title")},
        {"#  doppio", block(Kind::title, " doppio")}, // the rest is not trimmed again
        {"- [ ] Inviare", block(Kind::todo, "Inviare")},
        {"- [x] Fatto", block(Kind::todo, "Fatto", true)},
        {"- [X] Fatto", block(Kind::todo, "Fatto", true)},
        {"- [ ]Fatto", block(Kind::bullet, "[ ]Fatto")},
        {"- [ ] ", block(Kind::bullet, "[ ]")},
        {"- punto", block(Kind::bullet, "punto")},
        {"* punto", block(Kind::bullet, "punto")},
        {"+ punto", block(Kind::paragraph, "+ punto")},
        {"\t- rientrato\t", block(Kind::bullet, "rientrato")},
        {"3. terzo", block(Kind::paragraph, "3. terzo")},
        {"> citazione", block(Kind::paragraph, "> citazione")},
        {"---", block(Kind::paragraph, "---")},
        // Line breaks are never trimmed: a carriage return is text to this reader.
        {"\r", block(Kind::paragraph, "\r")},
        {"## A\r", block(Kind::heading, "A\r")},
        {"\u2028", block(Kind::paragraph, "\u2028")},
    };
    for (const BlockCase &c : cases)
        EXPECT_EQ(NoteBlock::parse(QString::fromUtf8(c.line)), c.block) << c.line;
}

TEST(NoteTodoTest, CleansTheTextWithTheStoresGrammarAndTakesTheTimeOut)
{
    struct Case {
        const char *afterBox;
        const char *text;
        ActionState state;
        std::optional<QDateTime> due;
        bool hasTime;
        std::optional<double> time;
    };
    // Taking a marker out also closes the gap around it, so "⏳  Zore" leaves one space, but a text
    // without markers keeps its double space. With both symbols present the hourglass decides the
    // state and the other stays in the text. Times come out in seconds: 3:15 is 3 * 60 + 15 = 195,
    // and 1:02:07 is 3600 + 120 + 7 = 3727.
    const std::vector<Case> cases = {
        {"**Didar** – Inviare il report ⏳ 📅 2025-03-14",
            "**Didar** – Inviare il report",
            ActionState::waiting,
            local(2025, 3, 14),
            false,
            std::nullopt},
        {"Chiamare ⏳  Zore", "Chiamare Zore", ActionState::waiting, std::nullopt, false, std::nullopt},
        {"Scrivere ⏳ 📨 a Bea", "Scrivere 📨 a Bea", ActionState::waiting, std::nullopt, false, std::nullopt},
        {"Girare 📨 il contratto", "Girare il contratto", ActionState::delegated, std::nullopt, false, std::nullopt},
        {"Rivedere il piano [3:15]", "Rivedere il piano", ActionState::none, std::nullopt, false, 195.0},
        {"Demo [1:02:07] 📅 2025-03-14 15:30", "Demo", ActionState::none, local(2025, 3, 14, 15, 30), true, 3727.0},
        {"Senza  marcatore", "Senza  marcatore", ActionState::none, std::nullopt, false, std::nullopt},
        {"⏳", "", ActionState::waiting, std::nullopt, false, std::nullopt},
    };
    // Each expectation prints its input, because the loop would otherwise not tell which case
    // failed.
    for (const Case &c : cases) {
        const NoteTodo todo = NoteTodo::clean(QString::fromUtf8(c.afterBox));
        EXPECT_EQ(todo.text, QString::fromUtf8(c.text)) << c.afterBox;
        EXPECT_EQ(todo.state, c.state) << c.afterBox;
        EXPECT_EQ(todo.due, c.due) << c.afterBox;
        EXPECT_EQ(todo.hasTime, c.hasTime) << c.afterBox;
        EXPECT_EQ(todo.time, c.time) << c.afterBox;
    }
    // Of several names joined by a slash the first is the owner; without a bold name in front the
    // owner is empty.
    EXPECT_EQ(NoteTodo::clean(QStringLiteral("**Didar / Bea** – Inviare")).owner(), QStringLiteral("Didar"));
    EXPECT_EQ(NoteTodo::clean(QStringLiteral("Inviare")).owner(), QString());
}

TEST(NoteRowTest, NumbersEveryLineOfTheTextSplitAtLineFeedsAndSplitsOffTimes)
{
    // Blank lines and CRLF ends: the indices are those of the text split at "\n".
    const QString text = QStringLiteral("# A\r\n\r\n- b\r\n   \nNe parliamo [12:30] domani\n- [ ] fare [0:05]\r\n");
    const QList<NoteRow> rows = NoteRow::build(text, {});
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].line, 0);
    // NoteBlock::parse alone would keep the carriage return, as its own test shows; rows built
    // from CRLF text come without it.
    EXPECT_EQ(rows[0].block, (NoteBlock{Kind::title, false, QStringLiteral("A")}));
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[1].block.kind, Kind::bullet);
    EXPECT_EQ(rows[2].line, 4);
    EXPECT_EQ(rows[2].styled.text(), QStringLiteral("Ne parliamo 12:30 domani"));
    // A time in a paragraph stays within the styled text as a run. Only the to-do further down has
    // its time taken out of the text and put in the row's own field.
    EXPECT_EQ(rows[2].time, std::nullopt);
    EXPECT_EQ(rows[3].line, 5);
    ASSERT_TRUE(rows[3].todo);
    EXPECT_EQ(rows[3].styled.text(), QStringLiteral("fare"));
    EXPECT_EQ(rows[3].time, 5.0);
    // Splitting an empty text still gives one piece, but it is blank, so there are no rows.
    EXPECT_TRUE(NoteRow::build(QString(), {}).isEmpty());
}

// Every time label of a bullet or a paragraph is a run of its own where it stands: the first
// does not move to the end, the later ones do not stay as written, and nothing else is taken.
TEST(NoteRowTest, TimeLabelsStandWhereTheyAreWritten)
{
    struct Case {
        const char *line;
        QStringList texts; // the runs' texts, a time's marked "@seconds"
    };
    // The brackets go from a label that became a time, while the spaces and punctuation around it
    // stay in the neighbouring runs. An amount such as 12.000 is not mistaken for a time.
    const Case cases[] = {
        {"- [0:35] Budget approvato", {u"@35 0:35"_qs, u" Budget approvato"_qs}},
        {"Costo di 12.000 euro [0:27]. Poi [0:09] il resto",
            {u"Costo di 12.000 euro "_qs, u"@27 0:27"_qs, u". Poi "_qs, u"@9 0:09"_qs, u" il resto"_qs}},
        {"Un'ora dopo [1:02:07]", {u"Un'ora dopo "_qs, u"@3727 1:02:07"_qs}},
        // In bold the chip stays bold; in a code span the label is text as written.
        {"**Sì [2:00]**", {u"Sì "_qs, u"@120 2:00"_qs}},
        {"`[0:35]` e [0:36]", {u"[0:35]"_qs, u" e "_qs, u"@36 0:36"_qs}},
        // Not a label: parentheses, or minutes without their seconds.
        {"(0:09) e [12]", {u"(0:09) e [12]"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const QList<NoteRow> rows = NoteRow::build(QString::fromUtf8(c.line), {});
        ASSERT_EQ(rows.size(), 1);
        QStringList texts;
        // The "@seconds" mark keeps a plain run that happens to read "0:35" from passing as a
        // time, and checks the parsed seconds along with the text.
        for (const InlineRun &run : rows[0].styled.runs())
            texts.append(run.isTime() ? u'@' + QString::number(run.time) + u' ' + run.text : run.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(NoteRowTest, AToDoTheStoreDoesNotTakeForAnActionIsAPlainBullet)
{
    const QList<NoteRow> rows
        = NoteRow::build(QStringLiteral("- [ ] ⏳\n- [x] 📅 2025-03-14\n- [ ] [3:15] ⏳\n- [ ] x"), {});
    ASSERT_EQ(rows.size(), 4);
    // Once the marker is out nothing is left to do, so the line falls back to a bullet. Its text
    // is then everything after "- ", with box and marker as written.
    EXPECT_EQ(rows[0].block, (NoteBlock{Kind::bullet, false, QStringLiteral("[ ] ⏳")}));
    EXPECT_FALSE(rows[0].todo);
    // The same holds for a ticked box followed by nothing but a date.
    EXPECT_EQ(rows[1].block.kind, Kind::bullet);
    EXPECT_EQ(rows[1].styled.text(), QStringLiteral("[x] 📅 2025-03-14"));
    // The store keeps "[3:15]" as this action's text: the row has its controls, with an
    // empty text once the time is out.
    ASSERT_TRUE(rows[2].todo);
    EXPECT_EQ(rows[2].todo->text, QString());
    EXPECT_EQ(rows[2].todo->state, ActionState::waiting);
    EXPECT_TRUE(rows[3].todo);
}

TEST(NoteRowTest, MarksTermsOnTheShownTextWhereFoldingChangesLengths)
{
    // "ß" folds to "ss" and "ﬁ" to "fi": the marks must still land on the original letters.
    const QList<NoteRow> rows
        = NoteRow::build(QStringLiteral("Il **budget** è chiuso\n- Straße und ﬁnale: BUDGET\n# Perché"),
            {QStringLiteral("budget"), QStringLiteral("strasse"), QStringLiteral("finale"), QStringLiteral("perche")});
    ASSERT_EQ(rows.size(), 3);
    // Cuts the marked ranges out of the shown text. "Straße" has six letters where its folded form
    // has seven, so ranges counted on the folded text would cut the wrong letters.
    const auto marked = [](const StyledLine &line) {
        QStringList out;
        for (const SearchHighlight::Range &range : line.marks())
            out << line.text().mid(range.start, range.length);
        return out;
    };
    EXPECT_EQ(rows[0].styled.text(), QStringLiteral("Il budget è chiuso"));
    // Run 0 is "Il ", so the bold word is run 1. The asterisks are gone from the shown text, and
    // the mark has to be placed without them.
    EXPECT_TRUE(rows[0].styled.runs()[1].bold);
    EXPECT_EQ(marked(rows[0].styled), QStringList{QStringLiteral("budget")});
    // The marks come in the order of the terms and not of their place in the line: BUDGET is first
    // here although it stands last.
    EXPECT_EQ(marked(rows[1].styled),
        (QStringList{QStringLiteral("BUDGET"), QStringLiteral("Straße"), QStringLiteral("ﬁnale")}));
    // The accent is folded as well: the term "perche" finds the word with its accent.
    EXPECT_EQ(marked(rows[2].styled), QStringList{QStringLiteral("Perché")});
}

TEST(DueChipTextTest, OverdueAgainstTheStartOfTodayOrTheTime)
{
    struct Case {
        QDateTime due;
        bool hasTime;
        QDateTime now;
        bool overdue;
    };
    // Without a time a due date holds for its whole day: the 14th is not overdue at 23:59 on the
    // 14th, but the 13th is at 0:01. With a time the moment itself still counts as on time, so
    // 9:00 at 9:00 is not overdue and 9:00 at 10:00 is.
    const std::vector<Case> cases = {
        {local(2025, 3, 14), false, local(2025, 3, 14, 23, 59), false}, // today, no time
        {local(2025, 3, 13), false, local(2025, 3, 14, 0, 1), true}, // yesterday
        {local(2025, 3, 14, 9, 0), true, local(2025, 3, 14, 10, 0), true},
        {local(2025, 3, 14, 9, 0), true, local(2025, 3, 14, 8, 0), false},
        {local(2025, 3, 14, 9, 0), true, local(2025, 3, 14, 9, 0), false},
        {local(2025, 3, 15), false, local(2025, 3, 14, 12, 0), false},
    };
    for (const Case &c : cases) {
        // The due date is local and the current time is passed in UTC, so the function has to
        // compare across the two and find the start of today in local time.
        EXPECT_EQ(DueChipText::isOverdue(c.due, c.hasTime, c.now.toUTC()), c.overdue)
            << c.due.toString(Qt::ISODate).toStdString() << " at " << c.now.toString(Qt::ISODate).toStdString();
    }
}

TEST(DueChipTextTest, FormatsDayAndMonthInTheInterfaceLanguage)
{
    // The day comes before the month even for en_US; between the two locales only the month's name
    // differs, "Mar" against "mar".
    DateText::setLocaleForTests(QStringLiteral("en_US"));
    EXPECT_EQ(DueChipText::label(local(2025, 3, 14), false), QStringLiteral("14 Mar"));
    EXPECT_EQ(DueChipText::label(local(2025, 3, 14, 15, 30), true), QStringLiteral("14 Mar 15:30"));
    DateText::setLocaleForTests(QStringLiteral("it_IT"));
    EXPECT_EQ(DueChipText::label(local(2025, 3, 14), false), QStringLiteral("14 mar"));
    EXPECT_EQ(DueChipText::label(local(2025, 3, 14, 15, 30), true), QStringLiteral("14 mar 15:30"));
    DateText::setLocaleForTests(QString());
}

// Adds nothing to the base environment; TEST_F needs a fixture class of this name to group the
// model's tests.
class NoteRenderModelTest : public NorvaneTest
{
};

TEST_F(NoteRenderModelTest, RowsCarryTheirLineAndTheToDoParts)
{
    // Fixes the present at 10:00 on 14 March, so that the to-do due on the 13th is overdue and the
    // one due on the 14th is not, whatever day the test runs.
    ManualClock clock(local(2025, 3, 14, 10, 0).toUTC());
    Clock::setShared(&clock);
    DateText::setLocaleForTests(QStringLiteral("en_US"));
    NoteRenderModel model;
    // Watches the model's signals and indices during the whole test and reports a breach of the
    // item model rules as a warning in the log, without aborting.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setText(
        QStringLiteral("# T\n\n- [ ] **Didar** – Inviare ⏳ 📅 2025-03-13 [4:05]\n- [x] Chiudere 📅 2025-03-14"));
    ASSERT_EQ(model.rowCount(), 3);
    const auto at = [&model](int row, NoteRenderModel::Role role) { return model.data(model.index(row), role); };
    EXPECT_EQ(at(1, NoteRenderModel::LineRole).toInt(), 2);
    EXPECT_EQ(at(1, NoteRenderModel::KindRole).toString(), QStringLiteral("todo"));
    EXPECT_TRUE(at(1, NoteRenderModel::IsActionRole).toBool());
    // The state's label stays Italian under en_US: the locale set above is that of the dates only.
    EXPECT_EQ(at(1, NoteRenderModel::StateLabelRole).toString(), QStringLiteral("In attesa"));
    EXPECT_EQ(at(1, NoteRenderModel::StateSymbolRole).toString(), QStringLiteral("hourglass"));
    EXPECT_EQ(at(1, NoteRenderModel::OwnerRole).toString(), QStringLiteral("Didar"));
    EXPECT_EQ(at(1, NoteRenderModel::DueLabelRole).toString(), QStringLiteral("13 Mar"));
    EXPECT_TRUE(at(1, NoteRenderModel::OverdueRole).toBool());
    EXPECT_EQ(at(1, NoteRenderModel::TimeLabelRole).toString(), QStringLiteral("4:05"));
    // The owner's name stays in the shown text as well as in its own role; the hourglass, the date
    // and the time are taken out.
    EXPECT_EQ(at(1, NoteRenderModel::StyledRole).value<StyledLine>().text(), QStringLiteral("Didar – Inviare"));
    EXPECT_TRUE(at(2, NoteRenderModel::DoneRole).toBool());
    EXPECT_FALSE(at(2, NoteRenderModel::OverdueRole).toBool());
    EXPECT_FALSE(at(2, NoteRenderModel::HasOwnerRole).toBool());
    // The way back from a line to its row. A blank line and a line past the end both give -1, so
    // callers must be ready for no row.
    EXPECT_EQ(model.rowOfLine(3), 2);
    EXPECT_EQ(model.rowOfLine(1), -1);
    EXPECT_EQ(model.rowOfLine(9), -1);
    EXPECT_EQ(NoteRenderModel::timeLabel(3727), QStringLiteral("1:02:07"));

    // A rewritten line keeps the rows: only that one changes.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setText(
        QStringLiteral("# T\n\n- [x] **Didar** – Inviare ⏳ 📅 2025-03-13 [4:05]\n- [x] Chiudere 📅 2025-03-14"));
    // The new text has the same rows at the same lines and only the box differs, so the model must
    // update in place. A reset would make a view rebuild its items.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    model.setText(QStringLiteral("# T\n- [x] Chiudere"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);

    // The clock is a local of this test, so the shared pointer to it is cleared before it goes out
    // of scope.
    DateText::setLocaleForTests(QString());
    Clock::setShared(nullptr);
}

TEST_F(NoteRenderModelTest, HoverFollowsThePointerWhateverTheOrderOfLeaveAndEnter)
{
    // The model has no text here: hovering keeps just a number and does not check it against the
    // rows.
    NoteRenderModel model;
    model.enterRow(3);
    model.enterRow(4); // the enter of the next row came first
    // A leave counts only when it names the line now hovered. This late one names 3 while 4 is
    // hovered, so it must not clear the 4.
    model.leaveRow(3);
    EXPECT_EQ(model.hoveredLine(), 4);
    model.leaveRow(4);
    EXPECT_EQ(model.hoveredLine(), -1);
    model.enterRow(3);
    model.leaveRow(3);
    model.enterRow(4);
    EXPECT_EQ(model.hoveredLine(), 4);
}

TEST_F(NoteRenderModelTest, OnlyTheConfirmationAsksForTheDeletionOfItsLine)
{
    NoteRenderModel model;
    QSignalSpy deletes(&model, &NoteRenderModel::deleteRequested);
    // Asking only stores the line; the signal that leads to a deletion waits for confirmDelete.
    model.askDelete(5);
    EXPECT_EQ(model.deleteConfirmLine(), 5);
    EXPECT_EQ(deletes.count(), 0);
    model.cancelDelete();
    EXPECT_EQ(model.deleteConfirmLine(), -1);
    model.confirmDelete(); // nothing awaits confirmation
    EXPECT_EQ(deletes.count(), 0);
    model.askDelete(7);
    model.confirmDelete();
    ASSERT_EQ(deletes.count(), 1);
    // The signal carries the line that was asked for, and the stored line is cleared, so a second
    // confirmation would find nothing.
    EXPECT_EQ(deletes[0][0].toInt(), 7);
    EXPECT_EQ(model.deleteConfirmLine(), -1);
}

// Terms given after the text mark what a build with them marks, and only the rows whose marks
// changed are announced; the same again changes nothing.
TEST_F(NoteRenderModelTest, NewTermsMarkTheRowsAsABuildWithThemWould)
{
    // "budget" occurs in the title and in the to-do, and "strasse" matches "Straße" once folded;
    // the paragraph and the last to-do match neither term.
    const QString text = QStringLiteral("# Budget\n\nNiente qui\n- [ ] **Anna** – Rivedere il budget 📅 2025-03-14\n"
                                        "- Straße\n- [x] fatto");
    const QStringList terms{QStringLiteral("budget"), QStringLiteral("strasse")};
    NoteRenderModel model;
    model.setText(text);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setHighlight(terms);
    // Rows built with the terms from the start serve as the expected result, so the two ways of
    // marking cannot drift apart unnoticed.
    const QList<NoteRow> built = NoteRow::build(text, terms);
    ASSERT_EQ(model.rows().size(), built.size());
    for (qsizetype i = 0; i < built.size(); ++i)
        EXPECT_EQ(model.rows()[i].styled, built[i].styled) << i;
    // The to-do and "Straße" are neighbouring rows, 2 and 3, yet each is announced by a signal of
    // its own, which makes three and not two.
    EXPECT_EQ(changed.count(), 3); // the title, the to-do and "Straße"
    changed.clear();
    model.setHighlight(terms);
    model.setHighlight({});
    // Setting the same terms again adds nothing; all three signals come from clearing the marks.
    EXPECT_EQ(changed.count(), 3);
    for (const NoteRow &row : model.rows())
        EXPECT_TRUE(row.styled.marks().isEmpty());
}
