/*
 * Exercises the models behind shared interface pieces: meeting cards, the question bar, the owner
 * picker and the sheet that adds a manual action. Each model is driven through its setters and
 * read back through its getters, row data and signals, with no view on top. Cards read their files
 * off the main thread, so their tests write real files and wait before checking what was read. The
 * sheet is given an in-memory store that logs writes and can refuse them. Language and date locale
 * are shared by the whole process, so the test that switches them puts Italian back at its end.
 */
#include "ui/theme/AskInputBarModel.h"
#include "ui/theme/ManualActionStore.h"
#include "ui/theme/MeetingCardModel.h"
#include "ui/theme/MeetingCards.h"
#include "ui/theme/NewActionSheetModel.h"
#include "ui/theme/OwnerPickerModel.h"
#include "ui/theme/ShortDate.h"

#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "Core/store/MeetingStore.h"

#include "tests/support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>

namespace {

// Builds a record with no files behind it: the folder is a path under /nonexistent, so a test that
// needs files must replace it. Fields not set here, such as duration and publishedURL, keep their
// defaults.
Meeting meetingAt(const QString &id, const QDateTime &date, const QString &title, std::optional<QString> folder = {})
{
    Meeting meeting;
    meeting.id = id;
    meeting.folder = QStringLiteral("/nonexistent/") + id;
    meeting.date = date;
    meeting.title = title;
    meeting.folderName = std::move(folder);
    return meeting;
}

} // namespace

// A stand-in for the meeting store: its meetings, names per project, and whether a write succeeds.
class FakeActionStore : public ManualActionStore
{
public:
    // The arguments of one addManualAction() call. The meeting is kept by id only, which is enough
    // to tell where the action went.
    struct Call {
        QString text;
        QString meetingID;
        std::optional<QString> owner;
        std::optional<QDateTime> due;
        bool hasTime;
    };

    QList<Meeting> list;
    // The answer addManualAction() gives. It can be flipped between calls to play a refused write
    // and then a successful retry.
    bool accepts = true;
    mutable QList<std::optional<QString>> namesAskedFor;
    QList<Call> calls;

    QList<Meeting> meetings() const override { return list; }
    // The answer depends on the project, so a test can tell from the names which one was asked
    // about: "Beta" gives "Beta Anna", no project gives "Bruno".
    QStringList knownNames(const std::optional<QString> &forFolder) const override
    {
        namesAskedFor.append(forFolder);
        return forFolder ? QStringList{*forFolder + QStringLiteral(" Anna")} : QStringList{QStringLiteral("Bruno")};
    }
    bool addManualAction(const QString &text,
        const Meeting &meeting,
        const std::optional<QString> &owner,
        const std::optional<QDateTime> &due,
        bool hasTime) override
    {
        // Logged before answering, so refused writes are counted too: one refusal and one success
        // leave two entries.
        calls.append({text, meeting.id, owner, due, hasTime});
        return accepts;
    }
};

// Each case is a whole note with the line expected from it. Headings and quotes are passed over,
// list markers and inline Markdown are stripped, and the first remaining line longer than twelve
// characters wins, cut at 160. A note with no such line gives nullopt, not an empty string.
TEST(MeetingCardTest, IncipitIsTheFirstLineThatReadsLikeContent)
{
    const QString long500 = QString(500, u'a');
    struct Case {
        QString note;
        std::optional<QString> expected;
    };
    // Length is measured after stripping: "1) Ok" leaves two characters and loses to the next
    // line. A dash is a list marker only when a space follows it, so "-Trattino" stays whole. In
    // the accent case, "e" plus a combining accent replaces the first x and the text is cut back
    // to 200 code units. The accented letter counts as one character, so the expected 160
    // characters are that letter and 159 x, which take 161 code units.
    const QList<Case> cases = {
        {QStringLiteral("# Titolo\n\n> citazione\n- **Decisione** presa sul budget\n"),
            QStringLiteral("Decisione presa sul budget")},
        {QStringLiteral("1) Ok\n2. Seconda riga abbastanza lunga"), QStringLiteral("Seconda riga abbastanza lunga")},
        {long500, QString(160, u'a')},
        // Twelve characters are not enough, thirteen are.
        {QStringLiteral("123456789012\n1234567890123"), QStringLiteral("1234567890123")},
        {QStringLiteral("  - Punto rientrato del verbale"), QStringLiteral("Punto rientrato del verbale")},
        {QStringLiteral("\u3000\t+ Spazio ideografico davanti"), QStringLiteral("Spazio ideografico davanti")},
        {QStringLiteral("-Trattino attaccato alla parola"), QStringLiteral("-Trattino attaccato alla parola")},
        {QStringLiteral("[Collegamento al verbale](https://x.example) e altro"),
            QStringLiteral("Collegamento al verbale e altro")},
        // Characters as the user sees them: twelve flags are 24 code points but 12 characters.
        {QStringLiteral("🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹🇮🇹\nè perché sì, così va"), QStringLiteral("è perché sì, così va")},
        {QString(200, u'x').replace(0, 1, QStringLiteral("e\u0301")).left(200),
            QStringLiteral("e\u0301") + QString(159, u'x')},
        {QStringLiteral("# Solo titoli\n## Ancora\n> e citazioni\n\n- breve"), std::nullopt},
        {QString(), std::nullopt},
    };
    // The failure message shows only the start of the note, since some cases are hundreds of
    // characters long.
    for (const Case &c : cases)
        EXPECT_EQ(MeetingCardModel::incipitOf(c.note), c.expected) << c.note.left(60).toStdString();
}

TEST(MeetingCardTest, MarkersComeFromTheFolderAndTheRecord)
{
    QTemporaryDir dir;
    Meeting meeting = meetingAt(QStringLiteral("2026-03-03_10-00-00"),
        QDateTime(QDate(2026, 3, 3), QTime(10, 0)),
        QStringLiteral("Riunione budget"),
        QStringLiteral("Acme"));
    // Replaces the placeholder path from meetingAt(), so the card finds the files written below.
    meeting.folder = dir.path();
    // Seconds: 245 is 4 × 60 + 5, shown as "4:05".
    meeting.duration = 245;
    meeting.publishedURL = QStringLiteral("https://share.example/p#k");
    ASSERT_TRUE(
        FileIO::writeText(dir.filePath(QStringLiteral("notes.md")), QStringLiteral("# T\nContenuto vero della nota")));
    ASSERT_TRUE(
        FileIO::writeText(dir.filePath(QStringLiteral("mynotes.md")), QStringLiteral("## Brief pre-meeting\n")));
    // The attachments folder exists but holds only a hidden file, so neither the folder itself nor
    // that file may turn the marker on.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("attachments")));
    ASSERT_TRUE(FileIO::writeText(dir.filePath(QStringLiteral("attachments/.hidden")), QStringLiteral("x")));

    MeetingCardModel card;
    card.setMeeting(meeting);
    EXPECT_EQ(card.title(), QStringLiteral("Riunione budget"));
    // The files are read off the main thread: the card knows them a moment later.
    EXPECT_FALSE(card.detailsKnown());
    ASSERT_TRUE(waitUntil([&] { return card.detailsKnown(); }));
    EXPECT_EQ(card.durationText(), QStringLiteral("4:05"));
    EXPECT_EQ(card.incipitText(), QStringLiteral("Contenuto vero della nota"));
    EXPECT_TRUE(card.hasBrief());
    EXPECT_FALSE(card.hasAttachments()); // hidden entries do not count
    EXPECT_TRUE(card.published());
    EXPECT_EQ(card.folderName(), QStringLiteral("Acme"));
    EXPECT_FALSE(card.dateText().isEmpty());

    // The second pass reverses the first: a visible attachment appears, while the optional fields
    // are emptied and must not leave their old values on the card.
    ASSERT_TRUE(FileIO::writeText(dir.filePath(QStringLiteral("attachments/a.pdf")), QStringLiteral("x")));
    meeting.duration = std::nullopt;
    meeting.publishedURL = std::nullopt;
    meeting.folderName = std::nullopt;
    card.setMeeting(meeting);
    // Waits for the new value itself. detailsKnown() was already true before this setMeeting(), so
    // it would not prove that the second read is over.
    ASSERT_TRUE(waitUntil([&] { return card.hasAttachments(); }));
    EXPECT_TRUE(card.durationText().isEmpty());
    EXPECT_FALSE(card.published());
    EXPECT_TRUE(card.folderName().isEmpty());
}

// Cards over a store's meetings: each finds its record by id, reads its files once, and after a
// reload only the card whose meeting changed (its record or its files) is told.
class MeetingCardsTest : public NorvaneTest
{
};

TEST_F(MeetingCardsTest, OnlyTheCardOfAChangedMeetingLooksAgain)
{
    const QString root = Storage::recordingsDirectory();
    const QString a = QStringLiteral("2026-03-01_10-00-00");
    const QString b = QStringLiteral("2026-03-02_10-00-00");
    // The folder's name serves as the meeting's id, meta.json supplies the title and notes.md the
    // incipit.
    makeMeetingFolder(root,
        a,
        {{QStringLiteral("meta.json"), R"({"title":"Uno"})"},
            {QStringLiteral("notes.md"), "# Uno\nLa prima riga che conta davvero"}});
    makeMeetingFolder(root,
        b,
        {{QStringLiteral("meta.json"), R"({"title":"Due"})"},
            {QStringLiteral("notes.md"), "# Due\nLa seconda riga che conta davvero"}});
    // Declared before the cards, which are given its address, so that it is destroyed after them.
    MeetingStore store;
    store.reload();

    MeetingCardModel first;
    first.setStore(&store);
    first.setMeetingId(a);
    MeetingCardModel second;
    second.setStore(&store);
    second.setMeetingId(b);
    // An id that no folder has. Such a card must settle at once, with empty texts, and not stay
    // waiting for a read.
    MeetingCardModel unknown;
    unknown.setStore(&store);
    unknown.setMeetingId(QStringLiteral("2026-01-01_00-00-00"));
    EXPECT_EQ(first.title(), QStringLiteral("Uno"));
    EXPECT_TRUE(unknown.detailsKnown()); // nothing to read
    EXPECT_TRUE(unknown.title().isEmpty());
    // Both first reads must be over before the spies are attached, or a late result would be
    // counted as a reaction to the reload.
    ASSERT_TRUE(waitUntil([&] { return first.detailsKnown() && second.detailsKnown(); }));
    EXPECT_EQ(first.incipitText(), QStringLiteral("La prima riga che conta davvero"));
    EXPECT_EQ(second.incipitText(), QStringLiteral("La seconda riga che conta davvero"));

    // A note rewritten by another program: the reload makes that one card read again.
    QSignalSpy firstTold(&first, &MeetingCardModel::changed);
    QSignalSpy secondTold(&second, &MeetingCardModel::changed);
    // Written straight to disk, behind the store's back, so it is the reload that has to notice
    // it. The record in meta.json stays the same; only the note differs.
    writeFile(root + u'/' + b + QStringLiteral("/notes.md"), "# Due\nScritta altrove, con un editor");
    store.reload();
    ASSERT_TRUE(waitUntil([&] { return second.incipitText() == QStringLiteral("Scritta altrove, con un editor"); }));
    EXPECT_EQ(firstTold.count(), 0);

    // A record changed through the store: its card shows the new title at once.
    const Meeting record = *std::find_if(store.meetings().cbegin(), store.meetings().cend(), [&](const Meeting &m) {
        return m.id == a;
    });
    ASSERT_TRUE(store.rename(record, QStringLiteral("Uno bis")).has_value());
    // Lets queued notifications reach the cards before the title is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.title(), QStringLiteral("Uno bis"));
    // Drops the signals caused by the rewritten note, so that the count below starts from zero.
    secondTold.clear();
    // Waits for work on the global thread pool, then delivers what it queued for this thread.
    // Without both steps, a needless second read could finish after the check and go unnoticed.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(secondTold.count(), 0);
}

// The first cards of a new list look their meeting up one by one, later ones in a table made
// once enough was looked at: both find the same record, and a new list is looked at anew.
TEST_F(MeetingCardsTest, ACardFindsItsRecordBeforeAndAfterTheTableIsMade)
{
    const QString root = Storage::recordingsDirectory();
    // The title expected for each id. An empty title means that the lookup must find nothing.
    QMap<QString, QString> titles;
    for (int day = 1; day <= 4; ++day) {
        const QString id = QStringLiteral("2026-03-0%1_10-00-00").arg(day);
        titles.insert(id, QStringLiteral("T%1").arg(day));
        makeMeetingFolder(root,
            id,
            {{QStringLiteral("meta.json"), R"({"title":"T)" + QByteArray::number(day) + R"("})"}});
    }
    titles.insert(QStringLiteral("2026-01-01_00-00-00"), QString()); // never there
    MeetingStore store;
    store.reload();
    MeetingCards &cards = MeetingCards::of(store);
    // Four rounds of five lookups: rounds 0 and 1 run on the first list, rounds 2 and 3 on the one
    // left after the trashing. The map is walked in key order, so each round begins with the
    // January id that does not exist.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
            const std::optional<Meeting> found = cards.meeting(it.key());
            // A missing record is compared as an empty title; the check after it makes sure that
            // it is really absent and not merely untitled.
            EXPECT_EQ(found ? found->title : QString(), it.value()) << it.key().toStdString();
            EXPECT_EQ(found.has_value(), !it.value().isEmpty());
        }
        // Done after the inner loop has ended, so the map is not changed while it is being walked.
        if (round == 1) {
            // A new list, with one meeting fewer.
            const QString gone = QStringLiteral("2026-03-02_10-00-00");
            // The lookup is dereferenced unchecked: the round just finished has looked for this
            // same id and expected to find it.
            ASSERT_TRUE(store.trash(*cards.meeting(gone)).has_value());
            // From round 2 on this id must be gone. A table still built from the old list would
            // keep finding it and fail here.
            titles[gone] = QString();
        }
    }
}

// One model goes through all the cases, so each sets both the enabled state and the text and does
// not lean on the case before.
TEST(QuestionBarTest, SendNeedsAnEnabledBarAndTextBeyondSpaces)
{
    struct Case {
        bool enabled;
        QString text;
        bool canSend;
    };
    // The no-break space and the em space count as spaces just like the plain one and the tab, so
    // a text made only of them cannot be sent.
    const QList<Case> cases = {
        {true, QString(), false},
        {true, QStringLiteral("  \t\u00a0\u2003"), false},
        {true, QStringLiteral("\n\n"), true}, // line breaks are not trimmed
        {true, QStringLiteral(" Chi decide? "), true},
        {false, QStringLiteral("Chi decide?"), false},
    };
    AskInputBarModel model;
    QSignalSpy changed(&model, &AskInputBarModel::changed);
    for (const Case &c : cases) {
        model.setEnabled(c.enabled);
        model.setText(c.text);
        EXPECT_EQ(model.canSend(), c.canSend) << c.text.toStdString() << c.enabled;
    }
    // Checks only that changes are announced, not how many signals a given change sends.
    EXPECT_GT(changed.count(), 0);
}

TEST(OwnerPickerTest, RowsKeepTheOrderAndMarkTheUserAndTheCurrentOwner)
{
    OwnerPickerModel model;
    // Watches the model through every change below and aborts the run if its rows, indexes or
    // signals contradict each other.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The model does not know who the user is; this function decides it, here by exact comparison,
    // accent included.
    model.setMatcher([](const QString &name) { return name == QStringLiteral("Nicolò"); });
    // Names are kept as given: the leading space of " giovanni" survives, and the blank name still
    // takes a row, hence four rows.
    model.setNames(
        {QStringLiteral("Zoe"), QStringLiteral(" giovanni"), QStringLiteral("Nicolò"), QStringLiteral("  ")});
    model.setCurrent(QStringLiteral("Nicolo"));
    model.setHasCurrent(true);

    auto at = [&](int row, int role) { return model.data(model.index(row), role); };
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(at(0, OwnerPickerModel::NameRole).toString(), QStringLiteral("Zoe"));
    // The letter skips leading spaces and is upper-cased: " giovanni" gives "G". The blank name in
    // row 3 has no letter at all.
    EXPECT_EQ(at(1, OwnerPickerModel::LetterRole).toString(), QStringLiteral("G"));
    EXPECT_EQ(at(3, OwnerPickerModel::LetterRole).toString(), QString());
    EXPECT_TRUE(at(2, OwnerPickerModel::IsMeRole).toBool());
    EXPECT_FALSE(at(0, OwnerPickerModel::IsMeRole).toBool());
    EXPECT_TRUE(at(2, OwnerPickerModel::IsCurrentRole).toBool()); // diacritics folded
    EXPECT_FALSE(at(1, OwnerPickerModel::IsCurrentRole).toBool());

    model.setCurrent(QStringLiteral("GIOVANNI"));
    EXPECT_FALSE(at(1, OwnerPickerModel::IsCurrentRole).toBool()); // the leading space makes it another name
    model.setCurrent(QStringLiteral("Anna"));
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(at(row, OwnerPickerModel::IsCurrentRole).toBool());
    // Without a current owner no row is marked, even when the name left in the model matches one:
    // "Zoe" is exactly row 0.
    model.setHasCurrent(false);
    model.setCurrent(QStringLiteral("Zoe"));
    EXPECT_FALSE(at(0, OwnerPickerModel::IsCurrentRole).toBool());

    EXPECT_TRUE(OwnerPickerModel::isSameOwner(QStringLiteral("Giovanni"), QStringLiteral("giovanni")));
    EXPECT_EQ(OwnerPickerModel::avatarLetter(QStringLiteral("\téva")), QStringLiteral("É"));
}

// A name typed into the picker narrows its rows (case and diacritics aside, names that begin
// with it first) and, when it is no one's yet, is offered as typed.
TEST(OwnerPickerTest, ATypedNameNarrowsTheRowsAndIsOfferedWhenItIsNew)
{
    OwnerPickerModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Together with the three names below this makes 63, more than the picker shows before
    // anything is typed, so the limit comes into play.
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many.append(QStringLiteral("Persona %1").arg(i));
    model.setNames(
        QStringList{QStringLiteral("Nicolò"), QStringLiteral("Anna Colombo"), QStringLiteral("Colette")} + many);
    auto rows = [&] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out.append(model.data(model.index(row), OwnerPickerModel::NameRole).toString());
        return out;
    };
    // With nothing typed the list is cut to the limit, and there is neither a name to offer nor
    // one to pick.
    EXPECT_EQ(model.rowCount(), int(OwnerPickerModel::shownUntyped));
    EXPECT_FALSE(model.offersTyped());
    EXPECT_EQ(model.pickedForTyped(), QString());

    struct TypedCase {
        const char *typed;
        QStringList rows;
        bool offered;
        QString picked;
    };
    // "co" puts Colette first because she begins with it, then the names that merely contain it,
    // in their given order; nobody is called just "co", so it is offered. "  NICOLO " is trimmed
    // and folded to an existing name, so the pick is "Nicolò" as listed, not as typed. Markdown
    // marks are stripped from a new name. "persona 1" equals one name and begins ten more, giving
    // eleven rows and no offer. A blank query behaves as nothing typed: 3 + 37 = 40 rows.
    const QList<TypedCase> cases = {
        {"co",
            {QStringLiteral("Colette"), QStringLiteral("Nicolò"), QStringLiteral("Anna Colombo")},
            true,
            QStringLiteral("co")},
        {"  NICOLO ", {QStringLiteral("Nicolò")}, false, QStringLiteral("Nicolò")},
        {"Giulia", {}, true, QStringLiteral("Giulia")},
        {"**Giulia**\n", {}, true, QStringLiteral("Giulia")},
        {"persona 1",
            {QStringLiteral("Persona 1"),
                QStringLiteral("Persona 10"),
                QStringLiteral("Persona 11"),
                QStringLiteral("Persona 12"),
                QStringLiteral("Persona 13"),
                QStringLiteral("Persona 14"),
                QStringLiteral("Persona 15"),
                QStringLiteral("Persona 16"),
                QStringLiteral("Persona 17"),
                QStringLiteral("Persona 18"),
                QStringLiteral("Persona 19")},
            false,
            QStringLiteral("Persona 1")},
        {" \t",
            QStringList{QStringLiteral("Nicolò"), QStringLiteral("Anna Colombo"), QStringLiteral("Colette")}
                + many.mid(0, 37),
            false,
            QString()},
    };
    for (const TypedCase &test : cases) {
        SCOPED_TRACE(test.typed);
        // The same model takes each query in turn, so a query must fully replace the rows, offer
        // and pick of the one before.
        model.setQuery(QString::fromUtf8(test.typed));
        EXPECT_EQ(rows(), test.rows);
        EXPECT_EQ(model.offersTyped(), test.offered);
        EXPECT_EQ(model.pickedForTyped(), test.picked);
    }
}

// The dates speak the interface's language, decided at start: a language chosen later (English,
// then "Più tardi" in the restart alert) waits for the next start, as the texts around do.
TEST(NewActionSheetTest, DueLabelsFollowTheInterfaceLanguageUntilTheNextStart)
{
    const QDateTime date(QDate(2026, 3, 3), QTime(14, 30));
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("it"));
    // Plays the part of a start: the language stored just above takes effect for dates here, not
    // when it is stored.
    DateText::setLocaleForTests(QString());
    EXPECT_EQ(NewActionSheetModel::dueLabel(date, true), QStringLiteral("3 mar 14:30"));
    EXPECT_EQ(NewActionSheetModel::dueLabel(date, false), QStringLiteral("3 mar"));
    EXPECT_EQ(ShortDate::format(date), QStringLiteral("3 mar 2026"));
    // Only the preference changes here, with no new start, so both formats must still give the
    // Italian "mar".
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("en"));
    EXPECT_EQ(NewActionSheetModel::dueLabel(date, true), QStringLiteral("3 mar 14:30"));
    EXPECT_EQ(ShortDate::format(date), QStringLiteral("3 mar 2026"));
    // The next start, in English.
    DateText::setLocaleForTests(QString());
    EXPECT_EQ(NewActionSheetModel::dueLabel(date, true), QStringLiteral("3 Mar 14:30"));
    EXPECT_EQ(NewActionSheetModel::dueLabel(date, false), QStringLiteral("3 Mar"));
    EXPECT_EQ(ShortDate::format(date), QStringLiteral("3 Mar 2026"));
    // Puts Italian back, both stored and in effect, because other tests in the process expect
    // labels such as "16 apr".
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("it"));
    DateText::setLocaleForTests(QString());
}

// A single sheet lives through the whole test, and the later blocks build on the target, owner,
// due date and text left by the earlier ones, so their order matters.
TEST(NewActionSheetTest, ChoosesTheMeetingAndHandsTheActionToTheStore)
{
    Defaults::shared().set(QStringLiteral("appLanguage"), QStringLiteral("it"));
    // Shared with the sheet, so the test can still change the list and the answer, and read the
    // logged calls, after handing the store over.
    auto store = std::make_shared<FakeActionStore>();
    const QDateTime base(QDate(2026, 3, 3), QTime(9, 0));
    // 45 meetings in no order; "m44" is the newest, "m0" the oldest.
    for (int i = 0; i < 45; ++i) {
        // 7 and 45 have no common factor, so this visits each number from 0 to 44 exactly once,
        // out of order: 0, 7, 14, ... 42, 4, and so on.
        const int n = (i * 7) % 45;
        // Odd numbers belong to Acme and even ones to no project, so the newest overall (m44) and
        // the newest of Acme (m43) are different meetings.
        store->list.append(meetingAt(QStringLiteral("m%1").arg(n),
            base.addDays(n),
            QStringLiteral("Riunione %1").arg(n),
            n % 2 ? std::optional<QString>(QStringLiteral("Acme")) : std::nullopt));
    }
    NewActionSheetModel sheet;
    sheet.setStore(store);

    // A project named in another letter case does not match: the newest overall is chosen.
    sheet.setSuggestedFolder(QStringLiteral("acme"));
    sheet.appear();
    EXPECT_EQ(sheet.targetID(), QStringLiteral("m44"));
    sheet.setSuggestedFolder(QStringLiteral("Acme"));
    sheet.appear();
    EXPECT_EQ(sheet.targetID(), QStringLiteral("m43"));
    EXPECT_EQ(sheet.targetTitle(), QStringLiteral("Riunione 43"));

    // The menu holds the 40 newest of the 45, newest first: m44 down to m5. Dates count from 3
    // March, so m44 falls 44 days later, on 16 April, and m5 on 8 March.
    const QStringList menu = sheet.menuLabels();
    ASSERT_EQ(menu.size(), 40);
    EXPECT_EQ(menu.first(), QStringLiteral("Riunione 44 · 16 apr"));
    EXPECT_EQ(menu.last(), QStringLiteral("Riunione 5 · 8 mar"));
    // Rows run from 0 to 39, so 40 is just past the end and must leave the choice as it was.
    sheet.chooseMeeting(40); // the 41st newest cannot be chosen
    EXPECT_EQ(sheet.targetID(), QStringLiteral("m43"));

    // Another meeting clears the owner, since the names depend on the project; the due date stays.
    sheet.pickOwner(QStringLiteral("Acme Anna"));
    // The last argument says that no time was chosen, so 14:30 is dropped: the chip shows the day
    // alone and the stored due date is at midnight.
    sheet.commitDue(QDate(2026, 3, 10), 14, 30, false);
    EXPECT_EQ(sheet.ownerChipText(), QStringLiteral("Acme Anna"));
    EXPECT_EQ(sheet.dueChipText(), QStringLiteral("10 mar"));
    // Row 0 is m44, which has no project, so the owner picked from Acme's names no longer fits.
    sheet.chooseMeeting(0);
    EXPECT_FALSE(sheet.hasOwner());
    EXPECT_EQ(sheet.ownerChipText(), QStringLiteral("Assegna"));
    EXPECT_EQ(sheet.due(), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_EQ(sheet.ownerNames(), QStringList{QStringLiteral("Bruno")}); // m44 has no project

    // Typing tells of the text and, when it flips, of the add button; nothing else is read again.
    {
        QSignalSpy text(&sheet, &NewActionSheetModel::textChanged);
        QSignalSpy canAdd(&sheet, &NewActionSheetModel::canAddChanged);
        QSignalSpy target(&sheet, &NewActionSheetModel::targetChanged);
        QSignalSpy menu(&sheet, &NewActionSheetModel::menuChanged);
        QSignalSpy owner(&sheet, &NewActionSheetModel::ownerChanged);
        QSignalSpy due(&sheet, &NewActionSheetModel::dueChanged);
        // The text was empty until now: "M" turns the add button on, and "Ma" and "Man" leave it
        // on. That makes three text signals but a single canAdd signal.
        for (const QString &typed : {QStringLiteral("M"), QStringLiteral("Ma"), QStringLiteral("Man")})
            sheet.setText(typed);
        EXPECT_EQ(text.count(), 3);
        EXPECT_EQ(canAdd.count(), 1);
        EXPECT_TRUE(sheet.canAdd());
        EXPECT_EQ(target.count() + menu.count() + owner.count() + due.count(), 0);
    }

    // Spaces and line breaks only: nothing can be added, and create() does nothing.
    sheet.setText(QStringLiteral(" \n\t "));
    EXPECT_FALSE(sheet.canAdd());
    EXPECT_FALSE(sheet.create());
    // The blank text is stopped by the sheet itself, before the store is asked.
    EXPECT_TRUE(store->calls.isEmpty());

    // A refused write keeps the sheet's text; an accepted one reports it.
    QSignalSpy created(&sheet, &NewActionSheetModel::created);
    sheet.setText(QStringLiteral("  Mandare il verbale\n"));
    sheet.pickOwner(QStringLiteral("Bruno"));
    sheet.commitDue(QDate(2026, 3, 12), 9, 5, true);
    EXPECT_EQ(sheet.dueChipText(), QStringLiteral("12 mar 09:05"));
    store->accepts = false;
    EXPECT_FALSE(sheet.create());
    EXPECT_EQ(created.count(), 0);
    // The text survives the refusal untouched, outer spaces included, so create() can be tried
    // again without typing.
    EXPECT_EQ(sheet.text(), QStringLiteral("  Mandare il verbale\n"));
    store->accepts = true;
    EXPECT_TRUE(sheet.create());
    EXPECT_EQ(created.count(), 1);
    ASSERT_EQ(store->calls.size(), 2);
    // A reference into the fake's list: it must not be used after the next create(), whose append
    // may move the entries.
    const auto &call = store->calls.last();
    EXPECT_EQ(call.text, QStringLiteral("  Mandare il verbale\n")); // the store trims
    EXPECT_EQ(call.meetingID, QStringLiteral("m44"));
    EXPECT_EQ(call.owner, QStringLiteral("Bruno"));
    EXPECT_EQ(call.due, QDateTime(QDate(2026, 3, 12), QTime(9, 5)));
    EXPECT_TRUE(call.hasTime);

    // A fixed meeting takes the action whatever was chosen; a vanished choice falls back.
    Meeting fixed = meetingAt(QStringLiteral("fixed"), base, QStringLiteral("Pagina"), QStringLiteral("Beta"));
    sheet.setFixedMeeting(fixed);
    sheet.appear();
    // appear() goes back to the suggested project's newest, m43, yet the action below goes to the
    // fixed meeting. The chosen id and the real destination can therefore differ.
    EXPECT_EQ(sheet.targetID(), QStringLiteral("m43"));
    // No text is set again: what was typed is still there after the accepted write, or create()
    // would refuse.
    EXPECT_TRUE(sheet.create());
    EXPECT_EQ(store->calls.last().meetingID, QStringLiteral("fixed"));
    EXPECT_EQ(sheet.ownerNames(), QStringList{QStringLiteral("Beta Anna")});
    sheet.setFixedMeeting(std::nullopt);
    store->list.removeIf([](const Meeting &m) { return m.id == QStringLiteral("m43"); });
    // The chosen id is kept even though its meeting is gone; it is target() that resolves it
    // against the current list. The fallback is the newest overall, m44, not the newest left in
    // Acme, which would be m41.
    EXPECT_EQ(sheet.targetID(), QStringLiteral("m43"));
    EXPECT_EQ(sheet.target()->id, QStringLiteral("m44"));

    // No meetings at all.
    store->list.clear();
    sheet.appear();
    EXPECT_FALSE(sheet.hasTarget());
    EXPECT_EQ(sheet.targetTitle(), QStringLiteral("Scegli una nota"));
    EXPECT_TRUE(sheet.menuLabels().isEmpty());
    // The test has not blanked the text, so it is the lack of a meeting that keeps the add button
    // off.
    EXPECT_FALSE(sheet.canAdd());
}
