/*
 * Checks how a Markdown checkbox line is read into a done flag, a text, an optional due date, a
 * has-time flag and a state, and how these are written back. The main path goes from a raw line
 * through parseTodo() to standardLine() and once more through parseTodo(), which must give the
 * same parts. Smaller steps, such as cutting out a date or finding owners, are tested alone. Dates
 * without a year depend on the shared Clock, which one test replaces and puts back.
 */
#include "Core/store/ActionLine.h"
#include "Core/base/Clock.h"
#include "Core/store/MeetingStore.h"
#include "tests/ai/QtPrinters.h"

#include <QDate>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The tests that use this leave the shared Clock alone, so a date such as 15/03 is expected in the
// system's current year.
int thisYear()
{
    return QDate::currentDate().year();
}

// Without an hour this is local midnight, the due value expected of a date written with no time.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// Joins the parts with bars so that a failed comparison prints both sides readably: a due date on
// 2025-05-06 at 14:05 shows as 2025-05-06T14:05:00, a missing one as a dash.
std::string show(const std::optional<ActionLine::Todo> &todo)
{
    if (!todo)
        return "none";
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(todo->done)
        .arg(todo->text, todo->due ? todo->due->toString(Qt::ISODate) : QStringLiteral("-"))
        .arg(todo->hasTime)
        .arg(ActionStates::rawValue(todo->state))
        .toStdString();
}

TEST(ActionLineTest, ReadsLinesIntoTheirParts)
{
    using S = ActionState;
    const int y = thisYear();
    // 29/02 without a year: this year's day, or 1 March outside a leap year.
    const QDate leapDay = QDate::isLeapYear(y) ? QDate(y, 2, 29) : QDate(y, 3, 1);
    struct Case {
        QString line;
        std::optional<ActionLine::Todo> expected;
    };
    const auto todo
        = [](bool done, const char *text, std::optional<QDateTime> due = {}, bool hasTime = false, S state = S::none) {
              return std::optional(ActionLine::Todo{done, QString::fromUtf8(text), std::move(due), hasTime, state});
          };
    const Case cases[] = {
        // Boxes.
        {u"  - [X] Chiamare Rossi"_qs, todo(true, "Chiamare Rossi")},
        {u"\t- [x] Chiamare"_qs, todo(true, "Chiamare")},
        {u"- [x]"_qs, {}},
        {u"- [x] "_qs, {}},
        {u"- [ ]Chiamare"_qs, {}},
        {u"* [ ] Chiamare"_qs, {}},
        {u"1. [ ] Chiamare"_qs, {}},
        {u"- [-] Chiamare"_qs, {}},
        {u"Testo - [ ] dentro"_qs, {}},
        {u"- [ ] 📅 2025-03-04"_qs, {}},
        {u"- [ ] ⏳"_qs, {}},
        // State markers: the first "⏳" wins over any "📨"; a second marker stays.
        {u"- [ ] ⏳ Attendere 📨 conferma"_qs, todo(false, "Attendere 📨 conferma", {}, false, S::waiting)},
        {u"- [ ] Inviare 📨 📅 2025-03-04"_qs, todo(false, "Inviare", at(2025, 3, 4), false, S::delegated)},
        {u"- [ ] Uno ⏳ due ⏳"_qs, todo(false, "Uno due ⏳", {}, false, S::waiting)},
        {u"- [ ] Testo  con  spazi"_qs, todo(false, "Testo  con  spazi")},
        // Due-date forms in order.
        {u"- [ ] Chiamare Rossi 📅 2025-03-04 9:30"_qs, todo(false, "Chiamare Rossi", at(2025, 3, 4, 9, 30), true)},
        {u"- [ ] Dal 2025-01-10 📅 2025-02-01"_qs, todo(false, "Dal 2025-01-10", at(2025, 2, 1))},
        // A "📅" date ending the line, where the standard form writes it, wins over earlier dates.
        {u"- [ ] Prima 📅 2025-01-01 poi 📅 2025-02-02"_qs, todo(false, "Prima 📅 2025-01-01 poi", at(2025, 2, 2))},
        {u"- [ ] Lotto 2025-02-01 📅 2025-13-01"_qs, todo(false, "Lotto 📅 2025-13-01", at(2025, 2, 1))},
        {u"- [ ] Consegna 2025-05-06 14:05"_qs, todo(false, "Consegna", at(2025, 5, 6, 14, 5), true)},
        {u"- [ ] Fattura#2025-05-06"_qs, todo(false, "Fattura#", at(2025, 5, 6))},
        {u"- [ ] Consegna 04/03/2025 10:15"_qs, todo(false, "Consegna", at(2025, 3, 4, 10, 15), true)},
        {u"- [ ] Inviare report entro il 15/03"_qs, todo(false, "Inviare report", at(y, 3, 15))},
        {u"- [ ] Call 05/06 14:00"_qs, todo(false, "Call", at(y, 6, 5, 14, 0), true)},
        {u"- [ ] Bilancio 29/02"_qs, todo(false, "Bilancio", leapDay.startOfDay())},
        {u"- [ ] Report 31/02/2025"_qs, todo(false, "Report 31/02/2025")},
        {u"- [ ] Versione 1/2/2025"_qs, todo(false, "Versione 1/2/2025")},
        {u"- [ ] Lotto 2025-13-01 📅 2025-14-01"_qs, todo(false, "Lotto 2025-13-01 📅 2025-14-01")},
        {u"- [ ] Riunione 📅 2025-03-04 25:00"_qs, todo(false, "Riunione", at(2025, 3, 4), true)},
        {u"- [ ] Riunione 📅 2025-03-04 10:75"_qs, todo(false, "Riunione", at(2025, 3, 4), true)},
        // A time that falls in the spring-forward gap moves past it.
        {u"- [ ] Notte 📅 2025-03-30 02:30"_qs, todo(false, "Notte", at(2025, 3, 30, 3, 30), true)},
        // Connector words go from the end only; a text of connectors alone survives.
        {u"- [ ] Entro il 15/03 inviare report"_qs, todo(false, "Entro il inviare report", at(y, 3, 15))},
        {u"- [ ] Inviare, entro: 2025-03-04"_qs, todo(false, "Inviare,", at(2025, 3, 4))},
        {u"- [ ] Pagare per la scadenza 📅 2025-03-04"_qs, todo(false, "Pagare", at(2025, 3, 4))},
        {u"- [ ] entro il 📅 2025-03-04"_qs, todo(false, "entro il", at(2025, 3, 4))},
        {u"- [ ] Il piano resta"_qs, todo(false, "Il piano resta")},
        // Owners and time labels stay in the text.
        {u"- [ ] **Didar** – Inviare [12:30] il preventivo ⏳ 📅 2025-03-04 09:30"_qs,
            todo(false, "**Didar** – Inviare [12:30] il preventivo", at(2025, 3, 4, 9, 30), true, S::waiting)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(show(ActionLine::parseTodo(c.line)), show(c.expected));
        // The store's parser must agree with ActionLine. Here the values themselves are compared,
        // not their text form.
        EXPECT_EQ(MeetingStore::parseTodo(c.line), c.expected);
    }
}

TEST(ActionLineTest, ADayAndMonthTakeTheYearOfTheClock)
{
    // On a leap day the day exists; a year later it carries over to 1 March.
    ManualClock clock(QDateTime(QDate(2028, 2, 29), QTime(12, 0), Qt::LocalTime));
    Clock::setShared(&clock);
    const QString line = u"- [ ] Bilancio 29/02"_qs;
    EXPECT_EQ(ActionLine::parseTodo(line)->due, at(2028, 2, 29));
    EXPECT_EQ(ActionLine::parseTodo(u"- [ ] Call 05/06 14:00"_qs)->due, at(2028, 6, 5, 14, 0));
    // The clock is changed in place and need not be shared again. 2029 has no 29 February, so the
    // same line must now give 1 March.
    clock.set(QDateTime(QDate(2029, 1, 10), QTime(12, 0), Qt::LocalTime));
    EXPECT_EQ(ActionLine::parseTodo(line)->due, at(2029, 3, 1));
    // Drops the pointer to the local clock before that object is destroyed. The checks above are
    // EXPECT, not ASSERT, so a failed one still reaches this line.
    Clock::setShared(nullptr);
}

// extractDueDate() works on the caller's string: it returns the date and cuts it out of the text.
// Spaces and connector words are tidied only when a date was found, so a text without one keeps
// even its double space and its trailing "entro il".
TEST(ActionLineTest, ExtractDueDateLeavesATextWithoutDateUnchanged)
{
    QString text = u"Chiamare  Rossi entro il"_qs;
    EXPECT_EQ(ActionLine::extractDueDate(text), std::nullopt);
    EXPECT_EQ(text, u"Chiamare  Rossi entro il");

    text = u"Chiamare  Rossi entro il 2025-03-04"_qs;
    EXPECT_EQ(ActionLine::extractDueDate(text), (ActionLine::DueDate{at(2025, 3, 4), false}));
    EXPECT_EQ(text, u"Chiamare Rossi");
}

TEST(ActionLineTest, OwnersAndGenericWords)
{
    struct OwnerCase {
        QString text;
        QStringList owners;
    };
    // Owners come from a bold label that opens the text, after optional spaces, and is followed by
    // a colon or a dash. The label is split at commas, slashes, ampersands and a lower-case "e"
    // standing alone; a capital E stays inside the name. Empty pieces are dropped, so doubled
    // separators add no owner.
    const OwnerCase owners[] = {
        {u"**Didar / Anna e Zore, Team** – Preparare la demo"_qs, {u"Didar"_qs, u"Anna"_qs, u"Zore"_qs, u"Team"_qs}},
        {u"**Anna e Bruno**: decidere"_qs, {u"Anna"_qs, u"Bruno"_qs}},
        {u"  **Anna & Bruno** — decidere"_qs, {u"Anna"_qs, u"Bruno"_qs}},
        {u"**Eleonora E Bruno** - x"_qs, {u"Eleonora E Bruno"_qs}},
        {u"**Anna,, /Bruno** - x"_qs, {u"Anna"_qs, u"Bruno"_qs}},
        {u"**Anna** decidere"_qs, {}},
        {u"Anna – decidere"_qs, {}},
        {u"Testo **Anna** – x"_qs, {}},
    };
    for (const OwnerCase &c : owners) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ActionLine::owners(c.text), c.owners);
    }

    struct GenericCase {
        QString name;
        bool generic;
    };
    // Case, surrounding quotes and a final full stop do not matter, and a name with nothing left
    // after that is not generic. Words such as Team or Cliente count as a whole first word,
    // whatever follows, so Teamwork does not match. "Noi" counts only when it stands alone.
    const GenericCase generic[] = {
        {u""_qs, false},
        {u"«»"_qs, false},
        {u"ÀZIENDA"_qs, true},
        {u"«Team»"_qs, true},
        {u"\"Noi\"."_qs, true},
        {u"Cliente Rossi"_qs, true},
        {u"Responsabile marketing"_qs, true},
        {u"Team Rossi e figli"_qs, true},
        {u"Noi"_qs, true},
        {u"noi altri"_qs, false},
        {u"Didar"_qs, false},
        {u"Teamwork"_qs, false},
    };
    for (const GenericCase &c : generic) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ActionLine::isGenericOwnerLabel(c.name), c.generic);
    }
}

TEST(ActionLineTest, BodyKeysAndTitles)
{
    struct Case {
        QString text;
        QString body;
        QString key; // after "m|"
        QString title;
    };
    // The body loses the leading owner label or placeholder words such as TBD. The key keeps them,
    // in lower case and with the asterisks; the title keeps them without the asterisks. Time
    // labels such as [12:30] go from all three. Only the first label is cut from the body, so a
    // second bold one stays.
    const Case cases[] = {
        {u"**Didar** – Inviare [12:30] il preventivo"_qs,
            u"Inviare il preventivo"_qs,
            u"**didar** – inviare il preventivo"_qs,
            u"Didar – Inviare il preventivo"_qs},
        {u"Da definire: chiamare il fornitore"_qs,
            u"chiamare il fornitore"_qs,
            u"da definire: chiamare il fornitore"_qs,
            u"Da definire: chiamare il fornitore"_qs},
        {u"TBD - x"_qs, u"x"_qs, u"tbd - x"_qs, u"TBD - x"_qs},
        {u"da def – y"_qs, u"y"_qs, u"da def – y"_qs, u"da def – y"_qs},
        {u"Non assegnata: z"_qs, u"z"_qs, u"non assegnata: z"_qs, u"Non assegnata: z"_qs},
        {u"Danilo: prepara"_qs, u"Danilo: prepara"_qs, u"danilo: prepara"_qs, u"Danilo: prepara"_qs},
        {u"**A** – **B** – testo"_qs, u"**B** – testo"_qs, u"**a** – **b** – testo"_qs, u"A – B – testo"_qs},
        // Double spaces are halved once: three become two.
        {u"Testo  con   spazi [1:02:03]"_qs, u"Testo con  spazi"_qs, u"testo con  spazi"_qs, u"Testo con  spazi"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ActionItem item;
        item.text = c.text;
        EXPECT_EQ(item.body(), c.body);
        EXPECT_EQ(ActionLine::actionKey(u"m"_qs, c.text), u"m|" + c.key);
        EXPECT_EQ(ActionLine::reminderTitle(c.text), c.title);
    }
}

TEST(ActionLineTest, WritesTheStandardForm)
{
    const auto parsed = ActionLine::parseTodo(u"- [X] Testo entro il 15/03 ⏳"_qs);
    ASSERT_TRUE(parsed);
    // The parts come out in a fixed order, here box, text, state marker and date, although the
    // marker was read after the date. 15/03 is written with its year, so the new line no longer
    // depends on the clock.
    EXPECT_EQ(
        ActionLine::standardLine(QString(), parsed->done, parsed->text, parsed->state, parsed->due, parsed->hasTime),
        QStringLiteral("- [x] Testo ⏳ 📅 %1-03-15").arg(thisYear()));
    EXPECT_EQ(ActionLine::standardLine(u"  \t"_qs,
                  false,
                  u"**Didar** – Inviare il preventivo"_qs,
                  ActionState::waiting,
                  at(2025, 3, 4, 9, 30),
                  true),
        u"  \t- [ ] **Didar** – Inviare il preventivo ⏳ 📅 2025-03-04 09:30");
    // The due date comes in as UTC, but the local day must be written. The two can differ: 09:30
    // in a zone ten hours ahead is 23:30 on 3 March in UTC. With hasTime false the 09:30 is left
    // out.
    EXPECT_EQ(ActionLine::standardLine(QString(),
                  false,
                  u"x"_qs,
                  ActionState::delegated,
                  at(2025, 3, 4, 9, 30).toTimeZone(QTimeZone::utc()),
                  false),
        u"- [ ] x 📨 📅 2025-03-04");
    EXPECT_EQ(ActionLine::indentation(u" \t - [ ] x"_qs), u" \t ");

    // What is written reads back the same.
    const QString line
        = ActionLine::standardLine(QString(), true, u"Chiamare"_qs, ActionState::waiting, at(2025, 3, 4, 7, 5), true);
    EXPECT_EQ(ActionLine::parseTodo(line),
        (ActionLine::Todo{true, u"Chiamare"_qs, at(2025, 3, 4, 7, 5), true, ActionState::waiting}));
}

TEST(ActionLineTest, WrittenBackLinesReadTheSame)
{
    const int y = thisYear();
    struct Case {
        QString line;
        QString standard; // the line written back in the standard form
    };
    // The first marker in a line is the one read, which limits where the state can go. The second
    // row leaves "Attendere ⏳ conferma" as text; with the state's marker put at the end, the next
    // reading would take the inner one and give "Attendere conferma ⏳". A time of 25:00 was read
    // as midnight with hasTime true, so it comes back as 00:00.
    const Case cases[] = {
        {u"  - [X] **Didar** – Inviare entro il 📅 2025-03-04 9:30 ⏳"_qs,
            u"  - [x] **Didar** – Inviare ⏳ 📅 2025-03-04 09:30"_qs},
        // A second marker of the state stays where it stands in the text: the state's own is
        // written just before it, as the first marker of the line is the one read.
        {u"- [ ] ⏳ Attendere ⏳ conferma"_qs, u"- [ ] Attendere ⏳⏳ conferma"_qs},
        {u"- [ ] Inviare 📨 a 📨 Bruno 📅 2025-03-04"_qs, u"- [ ] Inviare a 📨📨 Bruno 📅 2025-03-04"_qs},
        // Dates left in the text do not take the place of the written one.
        {u"- [ ] Prima 📅 2025-01-01 poi 📅 2025-02-02 25:00"_qs, u"- [ ] Prima 📅 2025-01-01 poi 📅 2025-02-02 00:00"_qs},
        {u"- [ ] Lotto 2025-02-01 📅 2025-13-01"_qs, u"- [ ] Lotto 📅 2025-13-01 📅 2025-02-01"_qs},
        // A connector word followed by a tab is dropped too once the words after it are gone.
        {u"- [ ] Cal :05/06 14:00 la\t scadenza"_qs, QStringLiteral("- [ ] Cal : 📅 %1-06-05 14:00").arg(y)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const auto first = ActionLine::parseTodo(c.line);
        ASSERT_TRUE(first);
        const QString written = ActionLine::standardLine(ActionLine::indentation(c.line),
            first->done,
            first->text,
            first->state,
            first->due,
            first->hasTime);
        EXPECT_EQ(written, c.standard);
        const auto second = ActionLine::parseTodo(written);
        EXPECT_EQ(show(second), show(first));
        ASSERT_TRUE(second);
        // Writing a second time must change nothing, so a line already in the standard form does
        // not drift when rewritten.
        EXPECT_EQ(ActionLine::standardLine(ActionLine::indentation(written),
                      second->done,
                      second->text,
                      second->state,
                      second->due,
                      second->hasTime),
            written);
    }
    // Connectors come off from the end one after the other: first "scadenza", then "la" with its
    // tab. The colon stops the removal.
    EXPECT_EQ(ActionLine::cleanAfterDate(u"Cal : la\t scadenza"_qs), u"Cal :");
    // Removing every connector would leave nothing, so the text comes back whole, tab included.
    EXPECT_EQ(ActionLine::cleanAfterDate(u"il\t per"_qs), u"il\t per");
}

TEST(ActionLineTest, States)
{
    EXPECT_EQ(ActionStates::allCases(),
        (QList<ActionState>{ActionState::none, ActionState::waiting, ActionState::delegated}));
    for (ActionState state : ActionStates::allCases())
        EXPECT_EQ(ActionStates::fromRaw(ActionStates::rawValue(state)), state);
    // Raw values are matched with their case, and an empty one is refused instead of being read as
    // none, which has a raw value of its own.
    EXPECT_EQ(ActionStates::fromRaw(u"Waiting"_qs), std::nullopt);
    EXPECT_EQ(ActionStates::fromRaw(QString()), std::nullopt);
    EXPECT_EQ(ActionStates::label(ActionState::waiting), u"In attesa");
    EXPECT_EQ(ActionStates::label(ActionState::delegated), u"Delegata");
    EXPECT_EQ(ActionStates::label(ActionState::none), u"Nessuno stato");
}

} // namespace
