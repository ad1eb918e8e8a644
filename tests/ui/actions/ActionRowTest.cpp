/*
 * Checks the model behind one row of the actions list: what it shows for owner, due date, text and
 * state, and what it writes back into the meeting's notes. The tests built on the fixture write
 * notes to disk, reload the store and ask rowFor() for a row bound to the action whose text
 * matches. Edits go through the row and are then checked by reading notes.md again. The rule tests
 * call static and free functions with plain values, so they need no store, profile or clock.
 */
#include "Core/base/Defaults.h"
#include "tests/ui/actions/ActionsFixture.h"
#include "ui/actions/ActionRowModel.h"
#include "ui/actions/PersonAvatar.h"
#include "ui/theme/FolderColor.h"

#include <QSignalSpy>

#include <cmath>

namespace {

// Folder name shared by the store-backed tests. It is the day before the fixture's clock, and the
// provenance test expects it back as "1 mar 2026".
const QString id = QStringLiteral("2026-03-01_09-00-00");

// Rows get raw pointers to the fixture's store and profile. They are locals of the test body, so
// they are gone before TearDown() destroys what they point to.
class ActionRowTest : public ActionsFixture
{
protected:
    // Binds a new row to the first action whose text contains textPart, so the texts within one
    // test must not contain each other. When nothing matches, the test is marked failed and the
    // row comes back without an action.
    std::unique_ptr<ActionRowModel> rowFor(const QString &textPart)
    {
        auto row = std::make_unique<ActionRowModel>();
        row->setProfile(profile.get());
        row->setStore(store.get());
        const ActionItem *item = action(textPart);
        EXPECT_NE(item, nullptr) << textPart.toStdString();
        // EXPECT_NE records a failure but does not leave the function, so the pointer is tested
        // again before it is dereferenced.
        if (item)
            row->setAction(*item);
        return row;
    }
};

// One expected owner display. extra counts the owners beyond the one shown, and line is only the
// label printed with a failure.
struct OwnerCase {
    const char *line;
    QString shown;
    QString initial;
    int extra;
    bool me;
};

TEST_F(ActionRowTest, ShowsTheFirstOwnerUnderItsCanonicalNameWithTheOthersCounted)
{
    // Maps a canonical name to its variants: "Bobby" in a note is to be shown as "Roberto". The
    // file is in place before reload().
    writeFile(root + QStringLiteral("/_people.json"), R"({"Roberto":["Bobby"]})");
    // The lines cover both separators, " / " and " e ", and two ways of naming the user: the first
    // name in lower case and the alias "Mark".
    meeting(id,
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Anna / Bob** — Uno\n- [ ] **Bobby** — Due\n- [ ] **marco** — Tre\n"
                       "- [ ] **élise** — Quattro\n- [ ] Cinque\n- [ ] **Mark e Anna** — Sei\n"));
    reload();
    // "Anna / Bob" shows Anna and counts 1 more. "Mark e Anna" starts with the user's alias, so it
    // shows "Tu", again with 1 more. For "élise" the name keeps its lower case and only the
    // initial is raised to "É".
    const QList<std::pair<QString, OwnerCase>> cases = {
        {QStringLiteral("Uno"), {"two owners", QStringLiteral("Anna"), QStringLiteral("A"), 1, false}},
        {QStringLiteral("Due"), {"a variant", QStringLiteral("Roberto"), QStringLiteral("R"), 0, false}},
        {QStringLiteral("Tre"), {"the user, lower case", QStringLiteral("Tu"), QStringLiteral("T"), 0, true}},
        {QStringLiteral("Quattro"), {"lower-case accent", QStringLiteral("élise"), QStringLiteral("É"), 0, false}},
        {QStringLiteral("Cinque"), {"no owner", QString(), QString(), 0, false}},
        {QStringLiteral("Sei"), {"the user's alias first", QStringLiteral("Tu"), QStringLiteral("T"), 1, true}},
    };
    for (const auto &[text, c] : cases) {
        const auto row = rowFor(text);
        EXPECT_EQ(row->ownerShown(), c.shown) << c.line;
        EXPECT_EQ(row->ownerInitial(), c.initial) << c.line;
        EXPECT_EQ(row->ownerExtra(), c.extra) << c.line;
        EXPECT_EQ(row->ownerIsMe(), c.me) << c.line;
        // The tooltip depends only on whether an owner is shown: assign when there is none, change
        // otherwise.
        EXPECT_EQ(row->ownerHelp(),
            c.shown.isEmpty() ? QStringLiteral("Assegna un responsabile") : QStringLiteral("Cambia responsabile"))
            << c.line;
    }
    // The picker is handed the canonical name, not "Tu" nor the variant.
    EXPECT_EQ(rowFor(QStringLiteral("Due"))->ownerName(), QStringLiteral("Roberto"));
    // The people file has no entry for this name, so it comes back as the note spells it, even
    // though ownerShown() gives "Tu" for the same row.
    EXPECT_EQ(rowFor(QStringLiteral("Tre"))->ownerName(), QStringLiteral("marco"));
    // Leading spaces never make an empty avatar.
    EXPECT_EQ(ActionRowModel::initial(QStringLiteral("  bo")), QStringLiteral("B"));
}

// One due date with its expected text and tone. A date without a time is stored as midnight, so
// hasTime is what tells it from a real 00:00 deadline.
struct DueCase {
    const char *name;
    QDateTime due;
    bool hasTime;
    QString it;
    QString en;
    ActionRowModel::DueTone tone;
};

TEST(ActionRowRules, WritesAndColoursDueDatesFromTheCurrentDay)
{
    // 10:00 lies between the two timed cases of the same day: 09:15 has passed and is overdue,
    // 18:30 is still today. The untimed case is midnight, also before now, yet stays today because
    // its time does not count.
    const QDateTime now(QDate(2026, 3, 2), QTime(10, 0), Qt::LocalTime);
    const auto at = [](int m, int d, int h = 0, int min = 0) {
        return QDateTime(QDate(2026, m, d), QTime(h, min), Qt::LocalTime);
    };
    using Tone = ActionRowModel::DueTone;
    // Day words reach one day either side of now. 4 March and 28 February are both two days away,
    // so they get a day and month. The 2027 date is written without its year.
    const QList<DueCase> cases = {
        {"yesterday", at(3, 1), false, QStringLiteral("ieri"), QStringLiteral("yesterday"), Tone::overdue},
        {"today", at(3, 2), false, QStringLiteral("oggi"), QStringLiteral("today"), Tone::today},
        {"today, time to come",
            at(3, 2, 18, 30),
            true,
            QStringLiteral("oggi 18:30"),
            QStringLiteral("today 18:30"),
            Tone::today},
        {"today, time passed",
            at(3, 2, 9, 15),
            true,
            QStringLiteral("oggi 09:15"),
            QStringLiteral("today 09:15"),
            Tone::overdue},
        {"tomorrow", at(3, 3), false, QStringLiteral("domani"), QStringLiteral("tomorrow"), Tone::other},
        {"in two days",
            at(3, 4, 14, 0),
            true,
            QStringLiteral("4 mar 14:00"),
            QStringLiteral("4 Mar 14:00"),
            Tone::other},
        {"two days ago", at(2, 28), false, QStringLiteral("28 feb"), QStringLiteral("28 Feb"), Tone::overdue},
        {"another year",
            QDateTime(QDate(2027, 1, 15), QTime(0, 0), Qt::LocalTime),
            false,
            QStringLiteral("15 gen"),
            QStringLiteral("15 Jan"),
            Tone::other},
    };
    for (const DueCase &c : cases) {
        EXPECT_EQ(ActionRowModel::dueString(c.due, c.hasTime, now, QStringLiteral("it")), c.it) << c.name;
        EXPECT_EQ(ActionRowModel::dueTone(c.due, c.hasTime, now), c.tone) << c.name;
        // The day words come from the translation; the formatter's part follows the language.
        if (c.it.front().isDigit()) {
            EXPECT_EQ(ActionRowModel::dueString(c.due, c.hasTime, now, QStringLiteral("en")), c.en) << c.name;
        }
    }
}

// The colour comes from the name folded to plain lower case, its character codes summed and taken
// modulo 8. Case and accents therefore cannot change it, and a name keeps its colour without
// anything being stored.
TEST(ActionRowRules, GivesOneAvatarColourToEverySpellingOfAName)
{
    // An empty name has nothing to sum, and still gets a defined colour.
    EXPECT_EQ(personAvatarColor(QString()), color(FolderColor::Blu));
    EXPECT_EQ(personAvatarColor(QStringLiteral("Élise")), personAvatarColor(QStringLiteral("elise")));
    EXPECT_EQ(personAvatarColor(QStringLiteral("ANNA")), personAvatarColor(QStringLiteral("anna")));
    // "a" is 97: 97 % 8 = 1, rosso; "b" is 98: arancio.
    EXPECT_EQ(personAvatarColor(QStringLiteral("A")), color(FolderColor::Rosso));
    // 98 % 8 = 2, the same remainder as the names compared below.
    EXPECT_EQ(personAvatarColor(QStringLiteral("b")), color(FolderColor::Arancio));
    // Names whose folded sums agree modulo 8 share a colour: "ai" is 202, "j" 106 (both 2 modulo 8).
    EXPECT_EQ(personAvatarColor(QStringLiteral("ai")), personAvatarColor(QStringLiteral("J")));
    // A sum ignores order: 105 + 97 and 97 + 105 are both 202.
    EXPECT_EQ(personAvatarColor(QStringLiteral("ia")), personAvatarColor(QStringLiteral("ai")));
}

// The initials read on every avatar colour: white where it stands out, near-black on the light
// ones (white on yellow was 1.8 to 1).
TEST(ActionRowRules, TheInitialsReadOnEveryAvatarColour)
{
    // Relative luminance: each sRGB channel is made linear before weighting. The weights add up to
    // 1, so black gives 0 and white gives 1.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    for (const FolderColor folder : allFolderColors()) {
        const QColor avatar = color(folder);
        // The 0.05 on both sides keeps the ratio finite against black: white on black is 1.05 /
        // 0.05 = 21.
        const double a = luminance(avatar) + 0.05;
        const double b = luminance(personInitialsColor(avatar)) + 0.05;
        // Dividing the larger by the smaller makes the check the same for light text on dark and
        // dark text on light.
        EXPECT_GE(std::max(a, b) / std::min(a, b), 3.0) << qPrintable(avatar.name());
    }
    EXPECT_EQ(personInitialsColor(color(FolderColor::Blu)), QColor(Qt::white));
}

TEST_F(ActionRowTest, ShowsTextProvenanceAndBadge)
{
    // The third argument becomes notes.md and the fourth mynotes.md. That is what separates the
    // two provenances below: the action from mynotes.md counts as made by hand.
    meeting(id,
        QStringLiteral("Budget"),
        QStringLiteral("- [ ] **Anna** — Rivedere *il* [contratto](https://x.example) ⏳\n- [x] **Bob** —\n"),
        QStringLiteral("- [ ] Comprare il caffè 📨\n"));
    reload();
    const auto ai = rowFor(QStringLiteral("Rivedere"));
    // Emphasis marks and the link's address are dropped, the link's label stays, and the hourglass
    // is reported as the state instead of as text.
    EXPECT_EQ(ai->text(), QStringLiteral("Rivedere il contratto"));
    EXPECT_FALSE(ai->handMade());
    EXPECT_EQ(ai->provenanceSymbol(), QStringLiteral("sparkles"));
    EXPECT_EQ(ai->stateSymbol(), QStringLiteral("hourglass"));
    EXPECT_EQ(ai->stateLabel(), QStringLiteral("In attesa"));
    EXPECT_EQ(ai->meetingDateText(), QStringLiteral("1 mar 2026"));
    EXPECT_EQ(ai->toggleHelp(), QStringLiteral("Segna come fatta"));
    EXPECT_EQ(ai->dueHelp(), QStringLiteral("Aggiungi scadenza"));

    // Only an owner: the text stands in for the empty body.
    const auto bare = rowFor(QStringLiteral("**Bob**"));
    EXPECT_FALSE(bare->text().isEmpty());
    // This line is already ticked, so the toggle offers the way back.
    EXPECT_EQ(bare->toggleHelp(), QStringLiteral("Segna da fare"));

    const auto mine = rowFor(QStringLiteral("caffè"));
    EXPECT_TRUE(mine->handMade());
    EXPECT_EQ(mine->provenanceSymbol(), QStringLiteral("pencil"));
    EXPECT_EQ(mine->stateSymbol(), QStringLiteral("arrowshape.turn.up.right"));
    const QVariantList states = mine->stateOptions();
    // An ASSERT, because the next lines index into the list.
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[0].toMap().value(QStringLiteral("symbol")).toString(), QStringLiteral("circle.slash"));
    EXPECT_TRUE(states[2].toMap().value(QStringLiteral("current")).toBool());
}

// The steps build on one another in the same note, so their order matters: "Uno" gains and loses
// an owner and a date before it is deleted, and "Due" must survive to be opened at the end. A
// fresh row is taken after most edits to pick up the rewritten action.
TEST_F(ActionRowTest, EditsItsActionThroughTheStore)
{
    meeting(id, QStringLiteral("Budget"), QStringLiteral("# Budget\n- [ ] Uno\n- [ ] Due\n"));
    reload();
    auto row = rowFor(QStringLiteral("Due"));
    row->toggle();
    // Comparing the whole file also proves that the heading and the other action were left alone.
    EXPECT_EQ(noteOf(id), QStringLiteral("# Budget\n- [ ] Uno\n- [x] Due\n"));

    row = rowFor(QStringLiteral("Due"));
    // The picker is opened first so that the check after the pick shows that picking closes it.
    row->setShowStatePicker(true);
    row->pickState(int(ActionState::waiting));
    EXPECT_FALSE(row->showStatePicker());
    EXPECT_TRUE(noteOf(id).contains(QStringLiteral("Due ⏳")));

    row = rowFor(QStringLiteral("Uno"));
    row->setShowOwnerPicker(true);
    row->pickOwner(QStringLiteral("Anna"));
    EXPECT_FALSE(row->showOwnerPicker());
    EXPECT_TRUE(noteOf(id).contains(QStringLiteral("- [ ] **Anna** ")));
    row = rowFor(QStringLiteral("Uno"));
    row->setShowOwnerPicker(true);
    row->clearOwner();
    EXPECT_FALSE(noteOf(id).contains(QStringLiteral("Anna")));

    row = rowFor(QStringLiteral("Uno"));
    row->setShowDate(true);
    row->commitDue(QDateTime(QDate(2026, 3, 9), QTime(14, 30), Qt::LocalTime), true);
    EXPECT_FALSE(row->showDate());
    EXPECT_TRUE(noteOf(id).contains(QStringLiteral("Uno 📅 2026-03-09 14:30")));
    row = rowFor(QStringLiteral("Uno"));
    EXPECT_EQ(row->dueText(), QStringLiteral("9 mar 14:30"));
    // English chosen meanwhile speaks at the next start: the chip stays in the interface's language.
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("en"));
    EXPECT_EQ(row->dueText(), QStringLiteral("9 mar 14:30"));
    Defaults::shared().remove(QStringLiteral("appLanguage"));
    row->setShowDate(true);
    // An invalid QVariant stands for no date, and committing it takes the date marker out of the
    // line.
    row->commitDue(QVariant(), false);
    EXPECT_FALSE(noteOf(id).contains(QStringLiteral("📅")));

    row = rowFor(QStringLiteral("Uno"));
    row->setShowDeleteConfirm(true);
    row->confirmDelete();
    EXPECT_FALSE(row->showDeleteConfirm());
    EXPECT_FALSE(noteOf(id).contains(QStringLiteral("Uno")));
    // first() needs a non-empty list, so the test stops here if the deleted line was not kept.
    ASSERT_FALSE(store->deletedTodos().isEmpty());
    EXPECT_TRUE(store->deletedTodos().first().rawLine.contains(QStringLiteral("Uno")));

    row = rowFor(QStringLiteral("Due"));
    // The spy has to be attached before open(), or it would miss the signal.
    QSignalSpy opened(row.get(), &ActionRowModel::openRequested);
    EXPECT_TRUE(row->open());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), id);
}

// "Due" moves from the second line to the third while its popover is open. An edit aimed at the
// old position would give Anna to "Uno", so the row must find its action again by more than its
// line.
TEST_F(ActionRowTest, APopoverEditsTheActionItWasOpenedForAfterTheNoteChanged)
{
    meeting(id, QStringLiteral("Budget"), QStringLiteral("- [ ] Uno\n- [ ] Due\n"));
    reload();
    auto row = rowFor(QStringLiteral("Due"));
    row->setShowOwnerPicker(true);
    // Sync rewrites the note under the open popover: a new action above, then the store rereads.
    writeFile(root + QLatin1Char('/') + id + QStringLiteral("/notes.md"), "- [ ] Nuova\n- [ ] Uno\n- [ ] Due\n");
    reload();
    row->pickOwner(QStringLiteral("Anna"));
    // The row was not fetched again after the reload. The separator it writes is an en dash,
    // unlike the em dash in the hand-written notes of the other tests.
    EXPECT_EQ(noteOf(id), QStringLiteral("- [ ] Nuova\n- [ ] Uno\n- [ ] **Anna** – Due\n"));
}

TEST_F(ActionRowTest, OpeningAMeetingTheStoreNoLongerListsDoesNothing)
{
    meeting(id, QStringLiteral("Budget"), QStringLiteral("- [ ] Uno\n"));
    reload();
    auto row = rowFor(QStringLiteral("Uno"));
    QDir(root + QLatin1Char('/') + id).removeRecursively();
    // Calls the store directly, without the reloadActions() that the fixture's reload() adds. The
    // row still holds its action while the meeting's folder is gone.
    store->reload();
    QSignalSpy opened(row.get(), &ActionRowModel::openRequested);
    // Failure is reported twice over: open() returns false and no signal is sent.
    EXPECT_FALSE(row->open());
    EXPECT_EQ(opened.count(), 0);
}

} // namespace
