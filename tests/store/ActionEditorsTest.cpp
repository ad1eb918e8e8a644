/*
 * Drives a MeetingStore over real note files and checks what its action editors do to those files,
 * to the action list and to the list of deleted actions. A test writes a meeting's folder, calls
 * reload so that the store knows it, runs edits, then compares the note's bytes with the expected
 * text. Two side channels are checked as well: the calls recorded by the fake reminders mirror and
 * the notices that reach the log. Both pile up over a test, so steps that expect exact lists clear
 * them first. Restarts are played by building a second MeetingStore over the same files and
 * defaults.
 */
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/NoteHistory.h"
#include "Core/store/MeetingStore.h"
#include "tests/ai/QtPrinters.h"
#include "tests/store/FakeStoreServices.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QUuid>

#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

// GoogleTest finds PrintTo by the namespace of the printed type, so these two stay outside the
// anonymous namespace below. A failed comparison then shows the id and text of an action in place
// of raw bytes.
inline void PrintTo(const ActionItem &item, std::ostream *out)
{
    *out << QString(item.id() + u' ' + item.text).toStdString();
}

// Prints the id with the line as it stood in the note, which is enough to tell apart entries
// deleted from the same file.
inline void PrintTo(const DeletedTodo &todo, std::ostream *out)
{
    *out << QString(todo.id + u' ' + todo.rawLine).toStdString();
}

namespace {

// A meeting's id is also the source of its date: the first test expects 2025-03-04 10:00 from this
// one. It is later than s_older, so its actions come first in the list.
const QString s_id = QStringLiteral("2025-03-04_10-00-00");
const QString s_older = QStringLiteral("2025-02-01_10-00-00");

// Local time, as the store reads the dates in the notes. With the default hour and minute it gives
// midnight, which is how a due date without a time is held: compare hasTime, which tells the two
// apart.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

class ActionEditorsTest : public StoreTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the store built further down works on the folders
        // and defaults of the test.
        StoreTest::SetUp();
        // No notices set: they end up in the log, where the test reads them.
        Log::setSinkForTests([this](Log::Area, const QString &line) { m_log.append(line); });
        m_services = fakeServices();
        // The store gets the fake services before a test loads a meeting, so reminder calls made
        // by an edit land in the recorder.
        m_store = std::make_unique<MeetingStore>();
        m_store->setServices(m_services);
    }
    void TearDown() override
    {
        // The store goes while the sink is still in place, so what it logs on its way out has
        // somewhere to go. The sink holds this fixture's pointer and has to be cleared before the
        // fixture dies; the base class is torn down last.
        m_store.reset();
        Log::setSinkForTests({});
        StoreTest::TearDown();
    }

    MeetingStore &store() { return *m_store; }
    // The cast relies on fakeServices() having put a FakeRemindersMirror there. The list is
    // returned by reference so that tests can clear it between steps.
    QStringList &reminders() { return static_cast<FakeRemindersMirror &>(*m_services.reminders).calls; }
    QStringList notices() const
    {
        // The log also takes lines that are no notices. Those meant for the user are told apart by
        // the prefix of their title, and they keep the order in which they were raised.
        QStringList found;
        for (const QString &line : m_log)
            if (line.startsWith(u"Norvane · "))
                found.append(line);
        return found;
    }

    // A meeting with these files, loaded into the store.
    Meeting loaded(const QString &id, const QMap<QString, QByteArray> &files)
    {
        // The files have to exist before the reload, since the store learns of the meeting by
        // reading its folder.
        meeting(id, files);
        store().reload();
        const Meeting *found = find(store(), id);
        // An EXPECT, not an ASSERT: the fatal form returns without a value and does not compile in
        // a function that returns a Meeting. The empty Meeting below lets the test run on to its
        // own checks.
        EXPECT_TRUE(found);
        return found ? *found : Meeting{};
    }
    QByteArray note(const QString &id, const QString &file = u"notes.md"_qs) const
    {
        return readFile(folder(id) + u'/' + file);
    }
    // Matches the whole text, owner marker included, and gives the first hit or null. The pointer
    // leads into the list that actions() returns, so a test that needs the item after an edit
    // copies it first.
    const ActionItem *item(const QString &text)
    {
        for (const ActionItem &action : store().actions())
            if (action.text == text)
                return &action;
        return nullptr;
    }

    StoreServices m_services;
    std::unique_ptr<MeetingStore> m_store;
    QStringList m_log;
};

// The log line is the title and the body of the StoreError joined by a colon; the test of the
// returned errors further down checks the same two parts separately.
const QString s_notSaved
    = u"Norvane · Azione non salvata: Non sono riuscito a salvare l'azione (disco pieno o cartella non scrivibile)."_qs;

// ---- The action list

TEST_F(ActionEditorsTest, ListsEachActionOncePerMeetingNewestFirst)
{
    meeting(s_id,
        {{u"notes.md"_qs,
             "# Nota\n- [ ] Chiamare Rossi [12:30]\n- [x] chiamare  rossi\n- [ ] **Didar** – Demo\n"
             "- [ ] **Anna** – Demo\n  - [ ] Copia ⏳ 📅 2025-03-04\n"},
            {u"mynotes.md"_qs, "- [x] Copia 📅 2025-03-04\n- [ ] Copia 📅 2025-03-05 10:00\n"},
            {u"meta.json"_qs, R"({"title":"Lunedì","folder":"Alpha"})"}});
    // The first file is not UTF-8 and yields no actions, but its neighbour is still read. The text
    // repeats one from the newer meeting and is listed all the same, since duplicates are dropped
    // per meeting.
    meeting(s_older, {{u"notes.md"_qs, "\xff\xfe not text"}, {u"mynotes.md"_qs, "- [x] chiamare  rossi"}});
    store().reload();

    QStringList listed;
    for (const ActionItem &a : store().actions())
        listed.append(a.id() + u' ' + a.text);
    EXPECT_EQ(listed,
        QStringList({s_id + u"|notes.md|1 Chiamare Rossi [12:30]",
            s_id + u"|notes.md|3 **Didar** – Demo",
            s_id + u"|notes.md|4 **Anna** – Demo",
            s_id + u"|notes.md|5 Copia",
            s_id + u"|mynotes.md|1 Copia",
            s_older + u"|mynotes.md|0 chiamare  rossi"}));

    const ActionItem &copy = store().actions()[3];
    EXPECT_EQ(copy.meetingID, s_id);
    EXPECT_EQ(copy.meetingTitle, u"Lunedì");
    EXPECT_EQ(copy.meetingDate, at(2025, 3, 4, 10));
    EXPECT_EQ(copy.folderName, u"Alpha"_qs);
    EXPECT_EQ(copy.file(), u"notes.md");
    EXPECT_EQ(copy.line, 5);
    EXPECT_FALSE(copy.done);
    EXPECT_EQ(copy.due, at(2025, 3, 4));
    EXPECT_FALSE(copy.hasTime);
    EXPECT_EQ(copy.state, ActionState::waiting);
    EXPECT_EQ(store().actions()[4].due, at(2025, 3, 5, 10));
    EXPECT_TRUE(store().actions()[4].hasTime);
    EXPECT_EQ(store().actions()[1].owners, QStringList{u"Didar"_qs});
}

TEST_F(ActionEditorsTest, OwnersTodayAndBadge)
{
    // Dates are taken relative to the current day, because the store compares them with the real
    // clock.
    const QDate today = QDate::currentDate();
    // Writes the hour even for midnight, so "Domani" reads "00:00" and lies right on the edge of
    // tomorrow.
    const auto line = [](const char *text, const QDateTime &due, bool done = false) -> QByteArray {
        return QByteArray(done ? "- [x] " : "- [ ] ") + text + " 📅 " + due.toString(u"yyyy-MM-dd HH:mm"_qs).toUtf8()
            + '\n';
    };
    QByteArray newest = "- [ ] **élodie / Bruno** – Uno\n- [ ] Senza data\n";
    newest += line("Oggi", QDateTime(today, QTime(9, 0)));
    newest += line("Ieri", QDateTime(today.addDays(-1), QTime(18, 0)));
    newest += line("Domani", today.addDays(1).startOfDay());
    newest += line("Fatta oggi", QDateTime(today, QTime(8, 0)), true);
    meeting(s_id, {{u"notes.md"_qs, newest}});
    meeting(s_older, {{u"notes.md"_qs, "- [x] **Elodie** – Due\n- [ ] **anna** – Tre\n"}});

    int changes = 0;
    QObject::connect(&store(), &MeetingStore::actionsChanged, [&changes] { ++changes; });
    store().reload();
    // Every rebuild is heard, also one that finds the same list.
    store().reload();
    store().reloadActions();
    // One signal for each of the two reloads and one for reloadActions.
    EXPECT_EQ(changes, 3);

    // The slash splits one marker into two owners. "élodie" and "Elodie" differ in case and accent
    // and count as one, in the spelling of the newer meeting, and the order ignores case: "anna"
    // comes before "Bruno".
    EXPECT_EQ(store().actionOwners(), QStringList({u"anna"_qs, u"Bruno"_qs, u"élodie"_qs}));
    // Variants of one person count once, under the canonical name.
    EXPECT_TRUE(store().mergePerson(u"Bruno"_qs, u"Bruno Bianchi"_qs).has_value());
    // The name is given as "ANNA" while the note says "anna": the merge finds it without regard to
    // case. Both names now lead to one person, so three owners become two.
    EXPECT_TRUE(store().mergePerson(u"ANNA"_qs, u"Bruno Bianchi"_qs).has_value());
    EXPECT_EQ(store().actionOwners(), QStringList({u"Bruno Bianchi"_qs, u"élodie"_qs}));
    QStringList today_;
    for (const ActionItem &a : store().todayActions())
        today_.append(a.text);
    // Overdue actions belong to today's and the earliest due date comes first. Left out are the
    // one without a date, the one due tomorrow and the one already done.
    EXPECT_EQ(today_, QStringList({u"Ieri"_qs, u"Oggi"_qs}));
    // The first of them alone, with the count of all.
    qsizetype todayCount = 0;
    // The limit cuts the returned list, while the count passed by pointer still covers both
    // actions.
    const QList<ActionItem> first = store().todayActions(1, &todayCount);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].text, u"Ieri"_qs);
    EXPECT_EQ(todayCount, 2);
    EXPECT_TRUE(store().todayActions(0).isEmpty());
    EXPECT_EQ(store().dockBadgeCount(), 2);

    // An edit counts its own note again, and the count is the one a full count gives.
    const auto todays = [&] { return store().todayActions(); };
    // Ticks "Oggi", the last of the two, which takes the badge from 2 to 1.
    ASSERT_TRUE(store().toggleAction(todays().last()));
    EXPECT_EQ(store().dockBadgeCount(), 1);
    // A second store counts from the files alone, so it would expose a badge that the first one
    // had adjusted wrongly after the edit.
    MeetingStore fresh;
    fresh.reload();
    EXPECT_EQ(fresh.dockBadgeCount(), 1);
    ASSERT_TRUE(store().toggleTodoLine(*find(store(), s_id), u"notes.md"_qs, 2));
    EXPECT_EQ(store().dockBadgeCount(), 2);
    fresh.reload();
    EXPECT_EQ(fresh.dockBadgeCount(), 2);
}

// The open count and the owners' revision are kept per meeting: after each edit the count is
// the list's, and the owners listed differ only when the revision moved. A tick or a date
// leaves the revision, so that no one counts the owners again for it.
TEST_F(ActionEditorsTest, OpenCountAndOwnersRevisionFollowEachEdit)
{
    meeting(s_id, {{u"notes.md"_qs, "- [ ] **Anna** – Uno\n- [ ] Due\n- [x] **Bruno** – Tre\n"}});
    meeting(s_older, {{u"notes.md"_qs, "- [ ] **Anna** – Quattro\n"}});
    store().reload();
    // Compares the end of the text because an owner marker stands in front: "Due" becomes
    // "**Carla** – Due" on the way and is still found. It returns a copy, since each edit rebuilds
    // the list.
    const auto byText = [&](const QString &text) {
        for (const ActionItem &action : store().actions())
            if (action.text.endsWith(text))
                return action;
        ADD_FAILURE() << text.toStdString();
        return ActionItem();
    };
    struct Step {
        const char *what;
        std::function<StoreResult()> edit;
        bool ownersMove; // the owners listed change
    };
    // The steps build on each other and their order matters; each lambda looks up its action when
    // it runs. The owners go from Anna and Bruno to Anna, Bruno, Carla, then lose Bruno, gain
    // Dario and lose Carla. Deleting "Tre" moves them although it was done, because owners of
    // finished actions are listed too. The open count goes 3, 2, 2, 2, 3, 3, 4, 4.
    const QList<Step> steps = {
        {"tick", [&] { return store().toggleAction(byText(u"Uno"_qs)); }, false},
        {"date", [&] { return store().setDueDate(byText(u"Due"_qs), at(2025, 4, 1), false); }, false},
        {"new owner", [&] { return store().setOwner(byText(u"Due"_qs), u"Carla"_qs); }, true},
        {"untick", [&] { return store().toggleAction(byText(u"Uno"_qs)); }, false},
        {"last of an owner deleted", [&] { return store().deleteAction(byText(u"Tre"_qs)); }, true},
        {"manual with owner",
            [&] { return store().addManualAction(u"Cinque"_qs, *find(store(), s_older), u"Dario"_qs, {}, false); },
            true},
        {"owner taken away", [&] { return store().setOwner(byText(u"Due"_qs), std::nullopt); }, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Both are read before the edit. The revision has to move exactly when the owners do: if
        // it stayed, a reader would keep an old list, and if it moved for a tick, the owners would
        // be counted again for nothing.
        const quint64 revision = store().actionOwnersRevision();
        const QStringList owners = store().actionOwners();
        ASSERT_TRUE(step.edit().has_value());
        // Counted here from the list itself, so that the kept number is compared with something
        // worked out independently.
        const auto open = std::count_if(store().actions().cbegin(), store().actions().cend(), [](const ActionItem &a) {
            return !a.done;
        });
        EXPECT_EQ(store().openActionCount(), int(open));
        EXPECT_EQ(store().actionOwners() != owners, step.ownersMove);
        EXPECT_EQ(store().actionOwnersRevision() != revision, step.ownersMove);
    }
    // The kept count has been adjusted over seven edits; a store that starts from the files has to
    // reach the same 4.
    MeetingStore fresh;
    fresh.reload();
    EXPECT_EQ(fresh.openActionCount(), store().openActionCount());
}

// ---- Editors by line

TEST_F(ActionEditorsTest, LineEditorsRewriteOneLineAndKeepEveryOtherByte)
{
    const QByteArray head = "\xEF\xBB\xBF# Nota\n\n";
    // Its first newline ends the edited line; the CRLF further on has to survive beside plain
    // newlines.
    const QByteArray tail = "\n\n## Altro\r\ntesto  \n";
    struct Case {
        const char *name;
        QByteArray line;
        std::function<void(MeetingStore &, const Meeting &)> edit;
        QByteArray written;
        // The calls expected on the mirror, in order. An empty list means that the edit leaves
        // reminders alone, as it does for these lines when they carry no date.
        QStringList reminders;
    };
    // Reminders are keyed by meeting id and action text, the latter in lower case, with single
    // spaces and without date or state mark. "inviare  report entro il 2025-03-04" gives the same
    // key as "Inviare report".
    const QString key = s_id + u"|inviare report";
    // A date may be written in words: "entro il 15/03" is taken out when a new due date is set,
    // and the new one goes to the end, behind the state mark. Unticking leaves such words as they
    // are. Only the first box of a line is the action's, so "- [ ] bozza" inside the text stays.
    // An owner is part of the key, and so replacing Didar by Anna moves the reminder to a new key.
    // A blank owner counts as none, and a line break in a name becomes a space.
    const Case cases[] = {
        {"tick",
            "  - [ ] Inviare report 📅 2025-03-04",
            [](MeetingStore &s, const Meeting &m) { (void)s.toggleTodoLine(m, u"notes.md"_qs, 2); },
            "  - [x] Inviare report 📅 2025-03-04",
            {u"setCompleted " + key + u"|1"}},
        {"untick keeps the inner box",
            "- [X] Rivedere il piano - [ ] bozza",
            [](MeetingStore &s, const Meeting &m) { (void)s.toggleTodoLine(m, u"notes.md"_qs, 2); },
            "- [ ] Rivedere il piano - [ ] bozza",
            {}},
        {"untick after a no-break space keeps the inner box",
            "\xC2\xA0- [x] Rivedere - [ ] bozza",
            [](MeetingStore &s, const Meeting &m) { (void)s.toggleTodoLine(m, u"notes.md"_qs, 2); },
            "\xC2\xA0- [ ] Rivedere - [ ] bozza",
            {}},
        {"untick dated",
            "\t- [x] inviare  report entro il 2025-03-04",
            [](MeetingStore &s, const Meeting &m) { (void)s.toggleTodoLine(m, u"notes.md"_qs, 2); },
            "\t- [ ] inviare  report entro il 2025-03-04",
            {u"setCompleted " + s_id + u"|inviare report|0"}},
        {"due set",
            "- [ ] Inviare report entro il 15/03 ⏳",
            [](MeetingStore &s, const Meeting &m) {
                (void)s.setDueOnLine(m, u"notes.md"_qs, 2, at(2025, 3, 20), false);
            },
            "- [ ] Inviare report ⏳ 📅 2025-03-20",
            {u"upsert " + key + u"|Inviare report|2025-03-20T00:00:00|0"}},
        {"due with time",
            " - [x] Inviare report",
            [](MeetingStore &s, const Meeting &m) {
                (void)s.setDueOnLine(m, u"notes.md"_qs, 2, at(2025, 3, 20, 9, 5), true);
            },
            " - [x] Inviare report 📅 2025-03-20 09:05",
            {u"upsert " + key + u"|Inviare report|2025-03-20T09:05:00|1"}},
        {"due removed",
            "- [ ] Inviare report ⏳ 📅 2025-03-20 09:30",
            [](MeetingStore &s, const Meeting &m) { (void)s.setDueOnLine(m, u"notes.md"_qs, 2, std::nullopt, true); },
            "- [ ] Inviare report ⏳",
            {u"remove " + key}},
        {"owner replaced",
            "- [ ] **Didar** – Inviare report 📅 2025-03-04",
            [](MeetingStore &s, const Meeting &m) { (void)s.setOwnerOnLine(m, u"notes.md"_qs, 2, u" Anna "_qs); },
            "- [ ] **Anna** – Inviare report 📅 2025-03-04",
            {u"rekey " + s_id + u"|**didar** – inviare report|" + s_id
                + u"|**anna** – inviare report|Anna – Inviare report"}},
        {"owner placeholder removed",
            "- [ ] Da assegnare – Chiamare",
            [](MeetingStore &s, const Meeting &m) { (void)s.setOwnerOnLine(m, u"notes.md"_qs, 2, u"   "_qs); },
            "- [ ] Chiamare",
            {}},
        {"owner none",
            "- [ ] **Didar**: Chiamare ⏳",
            [](MeetingStore &s, const Meeting &m) { (void)s.setOwnerOnLine(m, u"notes.md"_qs, 2, std::nullopt); },
            "- [ ] Chiamare ⏳",
            {}},
        {"owner on one line",
            "- [ ] Chiamare",
            [](MeetingStore &s, const Meeting &m) {
                (void)s.setOwnerOnLine(m, u"notes.md"_qs, 2, u"Anna\nBianchi"_qs);
            },
            "- [ ] **Anna Bianchi** – Chiamare",
            {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reuses the same meeting id, so the previous folder goes first; otherwise files
        // of one case could leak into the next.
        QDir(root()).removeRecursively();
        reminders().clear();
        const Meeting m = loaded(s_id, {{u"notes.md"_qs, head + c.line + tail}});
        c.edit(store(), m);
        // Compares the whole file, so a changed byte anywhere around the line fails the case.
        EXPECT_EQ(note(s_id), head + c.written + tail);
        EXPECT_EQ(reminders(), c.reminders);
        EXPECT_TRUE(notices().isEmpty());
        // The list follows the file at once.
        ASSERT_FALSE(store().actions().isEmpty());
        // The index counts from the top of the file, heading and blank line included, and is the
        // one the line editors take.
        EXPECT_EQ(store().actions().first().line, 2);
    }
}

// The state is a mark in the line: setting one replaces the mark that was there, and none takes it
// out. Neither touches the date.
TEST_F(ActionEditorsTest, StateEditorAndOwnerSnapshot)
{
    const Meeting m = loaded(s_id, {{u"notes.md"_qs, "- [X] Inviare ⏳ 📅 2025-03-04 09:30"}});
    (void)store().setActionState(store().actions().first(), ActionState::delegated);
    // The hourglass gives way to the envelope, and the line is written with a small x where it had
    // a capital one.
    EXPECT_EQ(note(s_id), "- [x] Inviare 📨 📅 2025-03-04 09:30");
    (void)store().setActionState(store().actions().first(), ActionState::none);
    EXPECT_EQ(note(s_id), "- [x] Inviare 📅 2025-03-04 09:30");
    // The line has a date, yet a change of state makes no reminder call: the mirror is told about
    // ticks, dates and texts.
    EXPECT_TRUE(reminders().isEmpty());
    // State changes leave no version in the note's history, unlike the change of owner below.
    EXPECT_TRUE(NoteHistory::versions(s_id, u"notes.md"_qs).isEmpty());

    // The owner editor keeps the old text in the history; undated, it leaves reminders alone.
    const Meeting undated = loaded(s_older, {{u"notes.md"_qs, "- [ ] Chiamare"}});
    (void)store().setOwnerOnLine(undated, u"notes.md"_qs, 0, u"Anna"_qs);
    EXPECT_EQ(note(s_older), "- [ ] **Anna** – Chiamare");
    // One version, the text from before the owner was written.
    EXPECT_EQ(NoteHistory::versions(s_older, u"notes.md"_qs).size(), 1);
    EXPECT_TRUE(reminders().isEmpty());
}

TEST_F(ActionEditorsTest, LinesThatAreNoActionsOrCannotBeReadAreLeftAlone)
{
    const QByteArray text = "# Nota\n- [ ]Chiamare\n* [ ] Altro\n";
    // The first line would be a good action with a date; the single bad byte after it makes the
    // whole file unreadable to the editors.
    const Meeting m = loaded(s_id, {{u"notes.md"_qs, text}, {u"mynotes.md"_qs, "- [ ] Chiamare 📅 2025-03-04\n\xff"}});
    // Index 3 is the empty piece after the last newline; -1 and 4 lie outside the text on either
    // side.
    for (int line : {-1, 0, 1, 2, 3, 4}) {
        (void)store().toggleTodoLine(m, u"notes.md"_qs, line);
        (void)store().setDueOnLine(m, u"notes.md"_qs, line, at(2025, 3, 5), false);
        (void)store().setOwnerOnLine(m, u"notes.md"_qs, line, u"Anna"_qs);
    }
    // Not UTF-8: never rewritten, whatever its first line says.
    (void)store().toggleTodoLine(m, u"mynotes.md"_qs, 0);
    (void)store().setDueOnLine(m, u"mynotes.md"_qs, 0, std::nullopt, false);
    (void)store().setOwnerOnLine(m, u"mynotes.md"_qs, 0, u"Anna"_qs);
    (void)store().toggleTodoLine(m, u"assente.md"_qs, 0);

    EXPECT_EQ(note(s_id), text);
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs), "- [ ] Chiamare 📅 2025-03-04\n\xff");
    // Editing a line in a file that does not exist must not create it.
    EXPECT_FALSE(QFile::exists(folder(s_id) + u"/assente.md"));
    EXPECT_TRUE(reminders().isEmpty());
    // Having nothing to edit is no failure, so the user hears nothing; the caller learns it from
    // the returned error.
    EXPECT_TRUE(notices().isEmpty());
}

// ---- Editors by item

TEST_F(ActionEditorsTest, ItemEditorsFollowTheirActionWhenTheNoteChanged)
{
    loaded(s_id, {{u"notes.md"_qs, "# Nota\n- [ ] Primo 📅 2025-03-04\n- [ ] Secondo\n"}});
    const ActionItem first = *item(u"Primo"_qs);
    const ActionItem second = *item(u"Secondo"_qs);

    // A line added above: the actions moved down by one.
    writeFile(folder(s_id) + u"/notes.md", "# Nota\n- [ ] Nuovo\n- [ ] Primo 📅 2025-03-04\n- [ ] Secondo\n");
    (void)store().toggleAction(first);
    EXPECT_EQ(note(s_id), "# Nota\n- [ ] Nuovo\n- [x] Primo 📅 2025-03-04\n- [ ] Secondo\n");
    EXPECT_EQ(reminders(), QStringList{u"setCompleted " + s_id + u"|primo|1"});
    (void)store().setActionState(second, ActionState::waiting);
    (void)store().setOwner(second, u"Anna"_qs);
    // The same copy serves for both edits: after the first one the line carries an hourglass, but
    // the mark is no part of what identifies an action, so "Secondo" is found again.
    EXPECT_EQ(note(s_id), "# Nota\n- [ ] Nuovo\n- [x] Primo 📅 2025-03-04\n- [ ] **Anna** – Secondo ⏳\n");

    // The action is gone: nothing is edited, not even what stands at its old line.
    writeFile(folder(s_id) + u"/notes.md", "# Nota\n- [ ] Altro\n- [ ] Terzo\n");
    // Cleared so that the check below sees just the calls of the edits on missing actions.
    reminders().clear();
    (void)store().toggleAction(first);
    (void)store().setDueDate(first, at(2025, 4, 1), false);
    (void)store().setOwner(second, u"Bruno"_qs);
    (void)store().setActionState(second, ActionState::delegated);
    (void)store().deleteAction(first);
    // The old indices 1 and 2 now hold "Altro" and "Terzo", which would be changed if the editors
    // fell back to the line number.
    EXPECT_EQ(note(s_id), "# Nota\n- [ ] Altro\n- [ ] Terzo\n");
    EXPECT_TRUE(reminders().isEmpty());
    EXPECT_TRUE(store().deletedTodos().isEmpty());

    // A meeting that left the library is ignored.
    ActionItem elsewhere = first;
    elsewhere.meetingID = u"2020-01-01_00-00-00"_qs;
    // The folder is on disk, but the store has not been reloaded since and does not know the
    // meeting. Known meetings decide, not the files that happen to exist.
    meeting(elsewhere.meetingID, {{u"notes.md"_qs, "- [ ] Primo 📅 2025-03-04"}});
    (void)store().toggleAction(elsewhere);
    EXPECT_EQ(note(elsewhere.meetingID), "- [ ] Primo 📅 2025-03-04");
}

// ---- Failed writes

TEST_F(ActionEditorsTest, AFailedWriteStopsEveryEditor)
{
    // Longer than the limit, so that any rewrite fails while the file reads fine.
    const QByteArray filler = "\n" + QByteArray(200, 'x') + "\n";
    // About 250 bytes, far over the 64 allowed below, so even an edit that shortens the line
    // cannot be written.
    const QByteArray text = "- [ ] **Didar** – Inviare 📅 2025-03-04" + filler;
    const Meeting m = loaded(s_id, {{u"notes.md"_qs, text}});
    // A copy, to show at the end that failed edits leave the list as it was.
    const QList<ActionItem> before = store().actions();
    {
        // The limit holds until the end of this block, so the checks after it run without it.
        FileSizeLimit limit(64);
        (void)store().toggleTodoLine(m, u"notes.md"_qs, 0);
        (void)store().setDueOnLine(m, u"notes.md"_qs, 0, std::nullopt, false);
        (void)store().setActionState(before.first(), ActionState::waiting);
        (void)store().deleteTodoLine(m, u"notes.md"_qs, 0);
        (void)store().setOwnerOnLine(m, u"notes.md"_qs, 0, u"Anna"_qs);
        // The personal notes do not exist yet, and the new file would hold little more than the
        // heading and this action. Its text is long so that even that exceeds 64 bytes.
        EXPECT_FALSE(store().addManualAction(u"Nuova azione, abbastanza lunga da superare il limite"_qs,
            m,
            std::nullopt,
            at(2025, 3, 5),
            false));
    }
    EXPECT_EQ(note(s_id), text);
    // The failed attempt leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(folder(s_id) + u"/mynotes.md"));
    EXPECT_TRUE(reminders().isEmpty());
    EXPECT_TRUE(store().deletedTodos().isEmpty());
    // The list is not changed ahead of the write: the actions still match the file.
    EXPECT_EQ(store().actions(), before);
    // Six attempts and six notices, in the order of the calls. The change of owner, fifth, has
    // wording of its own.
    EXPECT_EQ(notices(),
        QStringList({s_notSaved,
            s_notSaved,
            s_notSaved,
            s_notSaved,
            u"Norvane · Modifica non salvata: Non sono riuscito a salvare il responsabile (disco pieno o cartella non "
            "scrivibile)."_qs,
            s_notSaved}));
}

// Each editor returns what it told the user, or that there was nothing to edit.
TEST_F(ActionEditorsTest, EditorsReturnWhyNothingWasWritten)
{
    const QByteArray filler = "\n" + QByteArray(200, 'x') + "\n";
    const QByteArray text = "- [ ] **Didar** – Inviare 📅 2025-03-04" + filler;
    const Meeting m = loaded(s_id, {{u"notes.md"_qs, text}});
    const ActionItem item = store().actions().value(0);
    // Title and body are what the notice shows; the kind is what a caller can branch on.
    const StoreError actionNotSaved{.kind = StoreError::Kind::notSaved,
        .title = u"Norvane · Azione non salvata"_qs,
        .body = u"Non sono riuscito a salvare l'azione (disco pieno o cartella non scrivibile)."_qs};
    const StoreError ownerNotSaved{.kind = StoreError::Kind::notSaved,
        .title = u"Norvane · Modifica non salvata"_qs,
        .body = u"Non sono riuscito a salvare il responsabile (disco pieno o cartella non scrivibile)."_qs};
    // Functions rather than results, so that each edit runs inside the loop under its own limit.
    const std::vector<std::pair<std::function<StoreResult()>, StoreError>> cases = {
        {[&] { return store().toggleAction(item); }, actionNotSaved},
        {[&] { return store().setDueDate(item, std::nullopt, false); }, actionNotSaved},
        {[&] { return store().setActionState(item, ActionState::waiting); }, actionNotSaved},
        {[&] { return store().deleteAction(item); }, actionNotSaved},
        {[&] { return store().setOwner(item, u"Anna"_qs); }, ownerNotSaved},
    };
    for (const auto &[edit, expected] : cases) {
        FileSizeLimit limit(64);
        const StoreResult result = edit();
        // Fatal, because error() may not be read from a result that holds a value.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), expected);
    }
    EXPECT_EQ(note(s_id), text);

    // Nothing to edit: no notice, and the caller hears so.
    const qsizetype shown = notices().size();
    // A copy with the id of an unknown meeting, its text and line unchanged.
    ActionItem gone = item;
    gone.meetingID = u"2020-01-01_00-00-00"_qs;
    EXPECT_EQ(store().toggleAction(gone).error().kind, StoreError::Kind::notFound);
    EXPECT_EQ(store().toggleTodoLine(m, u"notes.md"_qs, 1).error().kind, StoreError::Kind::notFound);
    EXPECT_EQ(store().toggleTodoLine(m, u"missing.md"_qs, 0).error().kind, StoreError::Kind::notFound);
    EXPECT_EQ(notices().size(), shown);

    // With the limit gone the same item can be ticked at once: five failed edits have left it as
    // usable as before.
    EXPECT_TRUE(store().toggleAction(item).has_value());
    EXPECT_TRUE(store().actions().value(0).done);
}

// ---- Manual actions

TEST_F(ActionEditorsTest, ManualActionsGoUnderTheActionsHeadingOfThePersonalNotes)
{
    struct Case {
        const char *name;
        // Kept apart from an empty file, although both end up with the same text.
        std::optional<QByteArray> before; // none: no "mynotes.md"
        QByteArray after;
    };
    // The heading has to read "## Azioni" exactly, spaces around it aside; "### Azioni" and "##
    // azioni" do not count and a new section goes at the end. A section runs to the next heading
    // of the same or a higher level, so "#### Dettagli" lies inside it and "# Fine" closes it. The
    // action goes after the last line with text in the section, or right under the heading when
    // there is none, and the blank lines before the next heading stay.
    const Case cases[] = {
        {"no file", std::nullopt, "## Azioni\n\n- [ ] Fare"},
        {"empty file", "", "## Azioni\n\n- [ ] Fare"},
        {"blank tail", "Appunti\n\n  \t\n", "Appunti\n\n## Azioni\n\n- [ ] Fare"},
        {"section then heading",
            "## Azioni\n\n- [ ] Prima\n\n## Dopo\ntesto\n",
            "## Azioni\n\n- [ ] Prima\n- [ ] Fare\n\n## Dopo\ntesto\n"},
        {"deeper heading inside",
            "  ## Azioni  \n- [ ] Prima\n#### Dettagli\nriga\n",
            "  ## Azioni  \n- [ ] Prima\n#### Dettagli\nriga\n- [ ] Fare\n"},
        {"empty section", "## Azioni\n\n\n# Fine", "## Azioni\n- [ ] Fare\n\n\n# Fine"},
        {"other spellings", "### Azioni\n## azioni\n", "### Azioni\n## azioni\n\n## Azioni\n\n- [ ] Fare"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root()).removeRecursively();
        QMap<QString, QByteArray> files{{u"notes.md"_qs, "# Nota"}};
        // Without an entry the file is not written at all, which is the "no file" case.
        if (c.before)
            files.insert(u"mynotes.md"_qs, *c.before);
        const Meeting m = loaded(s_id, files);
        // The text is trimmed and the blank owner counts as none. The last argument asks for a
        // time, but without a date it has no effect on the line.
        EXPECT_TRUE(store().addManualAction(u"\n Fare \n"_qs, m, u" \t "_qs, std::nullopt, true));
        EXPECT_EQ(note(s_id, u"mynotes.md"_qs), c.after);
        EXPECT_TRUE(item(u"Fare"_qs));
    }
    EXPECT_TRUE(reminders().isEmpty());
}

// Owner and date are written into the line in the form the list reads back, so the reminder can be
// made in the same step.
TEST_F(ActionEditorsTest, ManualActionWithOwnerAndDue)
{
    const Meeting m = loaded(s_id, {{u"mynotes.md"_qs, "Appunti"}});
    // Blank text is refused before anything is written, although owner and date are given.
    EXPECT_FALSE(store().addManualAction(u" \n\t "_qs, m, u"Anna"_qs, at(2025, 3, 20), false));
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs), "Appunti");

    EXPECT_TRUE(store().addManualAction(u"Inviare il verbale"_qs, m, u"Anna"_qs, at(2025, 3, 20, 9, 30), true));
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs),
        "Appunti\n\n## Azioni\n\n- [ ] **Anna** – Inviare il verbale 📅 2025-03-20 09:30");
    // The key keeps the asterisks of the owner marker in lower case, while the title shown drops
    // them and keeps its capitals.
    EXPECT_EQ(reminders(),
        QStringList{
            u"upsert " + s_id + u"|**anna** – inviare il verbale|Anna – Inviare il verbale|2025-03-20T09:30:00|1"});
    // The version kept is "Appunti", the text before the action was added.
    EXPECT_EQ(NoteHistory::versions(s_id, u"mynotes.md"_qs).size(), 1);

    // Line breaks inside the text never make lines of their own.
    EXPECT_TRUE(store().addManualAction(u"Primo\n## Titolo\r\n- [ ] finto"_qs, m, std::nullopt, std::nullopt, false));
    // Both breaks turn into single spaces, the CRLF too. Otherwise the text would open a section
    // and a second action of its own.
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs),
        "Appunti\n\n## Azioni\n\n- [ ] **Anna** – Inviare il verbale 📅 2025-03-20 09:30\n"
        "- [ ] Primo ## Titolo - [ ] finto");
}

// The notes would have to be decoded to find the heading, and writing them back would destroy the
// bytes that could not be read.
TEST_F(ActionEditorsTest, ManualActionLeavesUnreadablePersonalNotesAlone)
{
    const Meeting m = loaded(s_id, {{u"mynotes.md"_qs, "Appunti \xff\xfe"}});
    EXPECT_FALSE(store().addManualAction(u"Fare"_qs, m, std::nullopt, std::nullopt, false));
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs), "Appunti \xff\xfe");
    // Here the user is told, unlike with the line editors on an unreadable file: the action just
    // typed would otherwise vanish without a word.
    EXPECT_EQ(notices(), QStringList{s_notSaved});
}

// ---- Deleted actions

TEST_F(ActionEditorsTest, DeletingAndRestoringALine)
{
    // Ten lines with the action at index 5. It is indented and has owner, state and date, so a
    // restore that rebuilt the line instead of keeping it raw would show.
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines.append(i == 5 ? u"  - [ ] **Anna** – Inviare il verbale ⏳ 📅 2025-03-20"_qs : u"riga %1"_qs.arg(i));
    const Meeting m = loaded(s_id, {{u"notes.md"_qs, lines.join(u'\n').toUtf8() + '\n'}});
    const QByteArray original = note(s_id);

    (void)store().deleteTodoLine(m, u"notes.md"_qs, 0); // not an action
    (void)store().deleteTodoLine(m, u"notes.md"_qs, 11); // outside the file
    EXPECT_EQ(note(s_id), original);
    EXPECT_TRUE(store().deletedTodos().isEmpty());

    // The second of slack keeps the comparison further down true even if the stamp has lost its
    // fraction of a second.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    (void)store().deleteTodoLine(m, u"notes.md"_qs, 5);
    QStringList kept = lines;
    kept.removeAt(5);
    EXPECT_EQ(note(s_id), kept.join(u'\n').toUtf8() + '\n');
    ASSERT_EQ(store().deletedTodos().size(), 1);
    const DeletedTodo deleted = store().deletedTodos().first();
    // The length of a UUID with hyphens and without braces.
    EXPECT_EQ(deleted.id.size(), 36);
    EXPECT_EQ(deleted.meetingID, s_id);
    EXPECT_EQ(deleted.meetingTitle, m.title);
    EXPECT_EQ(deleted.file, u"notes.md");
    // The raw line keeps its indentation and marks, which is what lets a restore give back the
    // same bytes.
    EXPECT_EQ(deleted.rawLine, lines[5]);
    EXPECT_EQ(deleted.originalLine, 5);
    EXPECT_GE(deleted.deletedAt, before);
    EXPECT_EQ(reminders(), QStringList{u"remove " + s_id + u"|**anna** – inviare il verbale"});
    EXPECT_TRUE(store().actions().isEmpty());

    // Two lines added above: the line goes back at its old index.
    reminders().clear();
    QStringList edited = kept;
    edited.insert(1, u"nuova A"_qs);
    edited.insert(2, u"nuova B"_qs);
    writeFile(folder(s_id) + u"/notes.md", edited.join(u'\n').toUtf8() + '\n');
    (void)store().restoreTodo(deleted);
    // The index counts, not the neighbours: the line stood after "riga 4" and now comes before
    // "riga 3", since two lines were added above.
    edited.insert(5, lines[5]);
    EXPECT_EQ(note(s_id), edited.join(u'\n').toUtf8() + '\n');
    EXPECT_TRUE(store().deletedTodos().isEmpty());
    // The line is open and dated, so its reminder is made anew from the text. A finished one would
    // get none.
    EXPECT_EQ(reminders(),
        QStringList{
            u"upsert " + s_id + u"|**anna** – inviare il verbale|Anna – Inviare il verbale|2025-03-20T00:00:00|0"});
    EXPECT_EQ(store().actions().size(), 1);
}

// Covers what happens when the place an entry remembers is no longer there: the line, the file or
// the meeting.
TEST_F(ActionEditorsTest, RestoringIntoChangedFiles)
{
    const Meeting m = loaded(s_id, {{u"notes.md"_qs, "a\nb\nc"}});
    // Builds an entry by hand, which allows files and lines that a real deletion would not have
    // left. The fresh UUID keeps entries with similar content distinct.
    const auto entry = [](const char *file, int line, const char *raw) {
        DeletedTodo todo;
        todo.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        todo.meetingID = s_id;
        todo.meetingTitle = u"Nota"_qs;
        todo.file = QString::fromUtf8(file);
        todo.rawLine = QString::fromUtf8(raw);
        todo.originalLine = line;
        todo.deletedAt = QDateTime::currentDateTime();
        return todo;
    };
    // Index 7 lies past the three lines of the note, so the line goes to the end.
    const DeletedTodo appended = entry("notes.md", 7, "- [ ] Fine");
    // The file does not exist: it is created with this line alone, and the index 2 is not made up
    // with blank lines.
    const DeletedTodo created = entry("mynotes.md", 2, "- [x] Sola");
    const DeletedTodo unreadable = entry("bad.md", 0, "- [ ] Resta 📅 2025-03-04");
    const DeletedTodo elsewhere = [&] {
        DeletedTodo todo = entry("notes.md", 0, "- [ ] Perduta");
        todo.meetingID = u"2020-01-01_00-00-00"_qs;
        return todo;
    }();
    writeFile(folder(s_id) + u"/bad.md", "\xff");
    store().setDeletedTodos({appended, created, unreadable, elsewhere});

    (void)store().restoreTodo(appended);
    EXPECT_EQ(note(s_id), "a\nb\nc\n- [ ] Fine");
    (void)store().restoreTodo(created);
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs), "- [x] Sola");
    (void)store().restoreTodo(elsewhere);
    // The meeting is unknown, so no folder is created for it. Its entry leaves the list all the
    // same, as the check of the remaining entries shows.
    EXPECT_FALSE(QFile::exists(folder(elsewhere.meetingID)));
    EXPECT_TRUE(reminders().isEmpty()); // undated lines bring back no reminder
    EXPECT_EQ(store().deletedTodos(), QList<DeletedTodo>{unreadable});

    // A file that is not UTF-8 is never replaced by the restored line; the entry stays.
    (void)store().restoreTodo(unreadable);
    EXPECT_EQ(note(s_id, u"bad.md"_qs), "\xff");
    EXPECT_EQ(store().deletedTodos(), QList<DeletedTodo>{unreadable});

    // So does an entry whose write failed, and its reminder is not re-created.
    const DeletedTodo dated = entry("notes.md", 0, "- [ ] Lunga 📅 2025-03-04");
    store().setDeletedTodos({dated});
    // The file itself is over the limit that follows, so putting one more line into it cannot
    // succeed.
    writeFile(folder(s_id) + u"/notes.md", QByteArray(200, 'x'));
    {
        FileSizeLimit limit(64);
        (void)store().restoreTodo(dated);
    }
    EXPECT_EQ(note(s_id), QByteArray(200, 'x'));
    EXPECT_EQ(store().deletedTodos(), QList<DeletedTodo>{dated});
    // Both entries that failed were dated, so a reminder made before the write would show here.
    EXPECT_TRUE(reminders().isEmpty());
    // One notice for the unreadable file and one for the failed write; the three restores before
    // them raised none.
    EXPECT_EQ(notices(), QStringList({s_notSaved, s_notSaved}));

    // Purging drops the entry for good and leaves the note as it is.
    EXPECT_TRUE(store().purgeTodo(dated));
    EXPECT_TRUE(store().deletedTodos().isEmpty());
    EXPECT_EQ(note(s_id), QByteArray(200, 'x'));
}

TEST_F(ActionEditorsTest, DeletedActionsSurviveARestart)
{
    // After the first deletion "Due" moves up to index 0, so the same call below takes it as well.
    const Meeting m = loaded(s_id, {{u"notes.md"_qs, "- [ ] Uno\n- [ ] Due\n"}});
    (void)store().deleteTodoLine(m, u"notes.md"_qs, 0);
    (void)store().deleteTodoLine(m, u"notes.md"_qs, 0);
    ASSERT_EQ(store().deletedTodos().size(), 2);
    EXPECT_EQ(store().deletedTodos()[0].rawLine, u"- [ ] Due"); // newest first

    const std::optional<QJsonArray> stored = Json::parseArray(*Defaults::shared().data(u"deletedTodos"_qs));
    ASSERT_TRUE(stored);
    const QJsonObject first = stored->at(0).toObject();
    // A QJsonObject returns its keys in sorted order, hence the alphabetical list. Another name or
    // a missing key would make lists already stored unreadable.
    EXPECT_EQ(first.keys(),
        QStringList({u"deletedAt"_qs,
            u"file"_qs,
            u"id"_qs,
            u"meetingID"_qs,
            u"meetingTitle"_qs,
            u"originalLine"_qs,
            u"rawLine"_qs}));
    // The tolerance covers the time that passes between the deletion and this line.
    EXPECT_NEAR(first.value(u"deletedAt").toDouble(),
        double(QDateTime::currentSecsSinceEpoch() - 978307200),
        5.0); // seconds since 2001

    // A new store reads the list from the defaults as it is built, with no reload.
    EXPECT_EQ(MeetingStore().deletedTodos(), store().deletedTodos());

    // One incomplete entry and the whole list reads as empty.
    QJsonArray broken = *stored;
    // The second entry is damaged and the first stays whole, so the check below shows that the
    // good one is not kept either.
    QJsonObject lacking = broken.at(1).toObject();
    lacking.remove(u"deletedAt"_qs);
    broken.replace(1, lacking);
    Defaults::shared().set(u"deletedTodos"_qs, Json::write(broken));
    EXPECT_TRUE(MeetingStore().deletedTodos().isEmpty());
    Defaults::shared().set(u"deletedTodos"_qs, QByteArray("not json"));
    EXPECT_TRUE(MeetingStore().deletedTodos().isEmpty());
}

// ---- Many actions deleted at once

// The actions of three notes picked together: each note loses exactly the picked lines, the
// deleted actions come in the list's order with the lines' own indices, ahead of the earlier
// ones, and the list is stored and the rows published once for all of them.
TEST_F(ActionEditorsTest, ManyActionsGoInOneStoreOfTheListAndOnePublication)
{
    // Lies between the other two ids, so its actions come in the middle of the list.
    const QString other = u"2025-03-03_10-00-00"_qs;
    loaded(s_id,
        {{u"notes.md"_qs, "# A\n- [ ] Uno\n- [ ] Due\ntesto\n- [ ] Tre 📅 2025-03-20\n- [x] Quattro\n"},
            {u"mynotes.md"_qs, "- [ ] Mia\n- [ ] Tengo\n"}});
    loaded(other, {{u"notes.md"_qs, "- [ ] Cinque\n- [ ] Sei\n"}});
    loaded(s_older, {{u"notes.md"_qs, "- [ ] Resta\n"}});
    (void)store().deleteTodoLine(*find(store(), s_older), u"notes.md"_qs, 0);
    // The line is written back by hand, not restored, so that its entry stays in the deleted list
    // as the earlier one that new entries have to go ahead of.
    writeFile(folder(s_older) + u"/notes.md", "- [ ] Resta\n");
    store().reload();
    store().reloadActions();
    const DeletedTodo earlier = store().deletedTodos().first();
    reminders().clear();

    // Picked out of order and across files, so the order found in the deleted list cannot come
    // from the selection.
    QList<ActionItem> picked;
    for (const char *text : {"Sei", "Quattro", "Uno", "Tre", "Mia", "Cinque"})
        picked.append(*item(QString::fromUtf8(text)));
    ActionItem gone = picked.first();
    gone.meetingID = u"2020-01-01_00-00-00"_qs; // no such meeting: skipped
    picked.append(gone);

    QSignalSpy rows(&store(), &MeetingStore::actionRowsChanged);
    QSignalSpy deletedChanged(&store(), &MeetingStore::deletedTodosChanged);
    QSignalSpy deleted(&store(), &MeetingStore::actionsDeleted);
    QStringList stores;
    // The direct connection runs the lambda in the thread that changes the setting and at that
    // moment, so no store of the list goes uncounted for want of an event loop.
    QObject::connect(
        &Defaults::shared(),
        &Defaults::changed,
        &store(),
        [&](const QString &key) {
            if (key == u"deletedTodos")
                stores.append(key);
        },
        Qt::DirectConnection);
    store().deleteActions(picked);
    // deleteActions returns before the notes are written; the flag stays up until the work is
    // done.
    EXPECT_TRUE(store().deletingActions());
    // The wait runs an event loop for up to ten seconds, which lets the result of the deletion
    // reach the store.
    ASSERT_TRUE(deleted.wait(10000));
    EXPECT_FALSE(store().deletingActions());

    EXPECT_EQ(note(s_id), QByteArray("# A\n- [ ] Due\ntesto\n"));
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs), QByteArray("- [ ] Tengo\n"));
    // Both of its lines were picked, so the file is left empty but is not removed.
    EXPECT_EQ(note(other), QByteArray());
    EXPECT_EQ(note(s_older), QByteArray("- [ ] Resta\n"));
    QStringList lines;
    for (const DeletedTodo &todo : store().deletedTodos())
        lines.append(u"%1 %2:%3 %4"_qs.arg(todo.meetingID, todo.file).arg(todo.originalLine).arg(todo.rawLine));
    // The numbers are the lines from before the deletion: "Tre" is 4 and not 3, although "Uno"
    // above it went in the same pass.
    EXPECT_EQ(lines,
        QStringList({s_id + u" notes.md:1 - [ ] Uno"_qs,
            s_id + u" notes.md:4 - [ ] Tre 📅 2025-03-20"_qs,
            s_id + u" notes.md:5 - [x] Quattro"_qs,
            s_id + u" mynotes.md:0 - [ ] Mia"_qs,
            other + u" notes.md:0 - [ ] Cinque"_qs,
            other + u" notes.md:1 - [ ] Sei"_qs,
            s_older + u" notes.md:0 - [ ] Resta"_qs}));
    EXPECT_EQ(store().deletedTodos().last(), earlier);
    // Of the six, only "Tre" had a date, so one reminder is removed.
    EXPECT_EQ(reminders(), QStringList{u"remove " + s_id + u"|tre"});
    QStringList left;
    for (const ActionItem &action : store().actions())
        left.append(action.text);
    EXPECT_EQ(left, QStringList({u"Due"_qs, u"Tengo"_qs, u"Resta"_qs}));
    // Six actions in three notes, yet one signal for the rows, one for the deleted list and one
    // store of it.
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(deletedChanged.count(), 1);
    EXPECT_EQ(stores.size(), 1);
    EXPECT_TRUE(notices().isEmpty());
    // Stored as a restart reads it, and each line goes back where it stood.
    EXPECT_EQ(MeetingStore().deletedTodos(), store().deletedTodos());
    // Takes the top entry each time, so the lines of a note come back from the lowest index up:
    // "Uno" at 1, then "Tre" at 4 and "Quattro" at 5. Each one finds the lines above it already in
    // place.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(store().restoreTodo(store().deletedTodos().first()));
    EXPECT_EQ(note(s_id), QByteArray("# A\n- [ ] Uno\n- [ ] Due\ntesto\n- [ ] Tre 📅 2025-03-20\n- [x] Quattro\n"));
    EXPECT_EQ(note(s_id, u"mynotes.md"_qs), QByteArray("- [ ] Mia\n- [ ] Tengo\n"));
    // The note had become empty, so its final newline is not there to come back: "Cinque" fills
    // the file and "Sei" is added after it.
    EXPECT_EQ(note(other), QByteArray("- [ ] Cinque\n- [ ] Sei"));
}

// A note that cannot be written keeps its lines and they stay out of the list; with no room
// even for the list, nothing is deleted. Either way the user is told how many stayed.
TEST_F(ActionEditorsTest, ActionsWhoseNoteCannotBeWrittenStayWhereTheyWere)
{
    const QString other = u"2025-03-03_10-00-00"_qs;
    const QByteArray first = "- [ ] Uno\n- [ ] Due\n";
    const QByteArray second = "- [ ] Tre\n- [ ] Quattro\n- [ ] Cinque\n";
    // Pairs the way to make writes fail with the way to undo it, then gives the first note, the
    // deleted lines and the number of actions left in place.
    struct Case {
        const char *name;
        std::function<void()> block;
        std::function<void()> unblock;
        QByteArray firstAfter;
        QStringList listed;
        int stayed;
    };
    // Static, so that the write gate below can read it without capturing anything.
    static QString refused;
    std::unique_ptr<FileSizeLimit> limit;
    // With the gate, "Uno" goes and the three actions of the other note stay. With the size limit
    // the first note would still fit in 64 bytes, but the list of deleted actions does not. All
    // four stay, because a line must not leave its note before it can be restored from the list.
    const Case cases[] = {
        {"one note refused",
            [&] {
                refused = folder(other) + u"/notes.md";
                FileIO::setWriteGate([](const QString &path) { return path != refused; });
            },
            [] { FileIO::setWriteGate(nullptr); },
            "- [ ] Due\n",
            {u"- [ ] Uno"_qs},
            3},
        {"no room for the list",
            [&] { limit = std::make_unique<FileSizeLimit>(64); },
            [&] { limit.reset(); },
            first,
            {},
            4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is kept in the defaults, so entries of the previous case would otherwise appear
        // in this one.
        store().setDeletedTodos({});
        m_log.clear();
        loaded(s_id, {{u"notes.md"_qs, first}});
        loaded(other, {{u"notes.md"_qs, second}});
        QList<ActionItem> picked;
        for (const char *text : {"Uno", "Tre", "Quattro", "Cinque"})
            picked.append(*item(QString::fromUtf8(text)));
        // Set up before the call, so that the signal cannot be missed.
        QSignalSpy deleted(&store(), &MeetingStore::actionsDeleted);
        c.block();
        store().deleteActions(picked);
        // The result is kept and checked after the block is lifted: a failed ASSERT returns from
        // the test and would leave the gate closed for those that follow.
        const bool done = deleted.wait(10000);
        c.unblock();
        ASSERT_TRUE(done);
        EXPECT_EQ(note(s_id), c.firstAfter);
        EXPECT_EQ(note(other), second);
        QStringList listed;
        for (const DeletedTodo &todo : store().deletedTodos())
            listed.append(todo.rawLine);
        EXPECT_EQ(listed, c.listed);
        // The stored list has to agree with the one in memory after a failure too, or a restart
        // would show entries whose lines are still in their notes.
        EXPECT_EQ(MeetingStore().deletedTodos(), store().deletedTodos());
        EXPECT_EQ(notices(),
            QStringList{
                u"Norvane · Azioni non eliminate: %1 azioni sono rimaste nelle loro note: non sono riuscito a "
                "scriverle (disco pieno o cartella non scrivibile) o sono cambiate nel frattempo. Riprova."_qs.arg(
                    c.stayed)});
    }
}

// Changes made here while a deletion writes its notes wait for it: an edit of the same note, a
// second deletion and a purge all find its result in place, and none undoes another.
TEST_F(ActionEditorsTest, ChangesMadeWhileADeletionRunsComeAfterIt)
{
    // Four actions in one note, so each deletion shifts the lines that the next change has to
    // find.
    loaded(s_id, {{u"notes.md"_qs, "- [ ] Uno\n- [ ] Due\n- [ ] Tre\n- [ ] Quattro\n"}});
    const auto listed = [&] {
        QStringList lines;
        for (const DeletedTodo &todo : store().deletedTodos())
            lines.append(todo.rawLine);
        return lines;
    };
    QSignalSpy deleted(&store(), &MeetingStore::actionsDeleted);
    store().deleteActions({*item(u"Uno"_qs)});
    store().deleteActions({*item(u"Tre"_qs)}); // asked while the first runs
    EXPECT_TRUE(store().deletingActions());
    // The tick waits for both, and finds its line where they left it.
    ASSERT_TRUE(store().toggleAction(*item(u"Due"_qs)));
    // toggleAction did not return before both deletions were finished; no event loop was run here
    // to help them along.
    EXPECT_FALSE(store().deletingActions());
    // Two requests give two signals: the second waits its turn and is not merged into the first.
    EXPECT_EQ(deleted.count(), 2);
    // "Due" started at index 1 and stands at 0 by the time it is ticked.
    EXPECT_EQ(note(s_id), QByteArray("- [x] Due\n- [ ] Quattro\n"));
    EXPECT_EQ(listed(), QStringList({u"- [ ] Tre"_qs, u"- [ ] Uno"_qs}));

    // The newest entries come first, so "Uno", deleted before "Tre", is the last.
    const DeletedTodo uno = store().deletedTodos().last();
    store().deleteActions({*item(u"Quattro"_qs)});
    // Purges while "Quattro" is still being deleted. Had it not waited, the list stored by the
    // deletion could bring "Uno" back.
    ASSERT_TRUE(store().purgeTodo(uno));
    EXPECT_EQ(listed(), QStringList({u"- [ ] Quattro"_qs, u"- [ ] Tre"_qs}));
    EXPECT_EQ(note(s_id), QByteArray("- [x] Due\n"));
    EXPECT_EQ(MeetingStore().deletedTodos(), store().deletedTodos());
    // What the deletions posted for themselves finds them taken in already.
    QCoreApplication::processEvents();
    // Three deletions, three signals: the events still queued for them are not applied a second
    // time.
    EXPECT_EQ(deleted.count(), 3);
}

// ---- Reminders around the trash

TEST_F(ActionEditorsTest, TrashRemovesEveryDatedReminderAndRestoreBringsBackOpenOnes)
{
    // "Chiamare" is open in one file and done in the other with another date. The list keeps both,
    // but the key has no date in it, so they share one reminder.
    const Meeting m = loaded(s_id,
        {{u"notes.md"_qs, "- [ ] Chiamare 📅 2025-03-04\n- [x] Fatta 📅 2025-03-01 09:00\n- [ ] Senza data\n"},
            {u"mynotes.md"_qs, "- [x] chiamare 📅 2025-03-05\n"}});
    (void)store().trash(m);
    // One removal for the shared key and one for the finished "Fatta", whose reminder may still
    // exist. The action without a date has none to remove.
    EXPECT_EQ(reminders(), QStringList({u"remove " + s_id + u"|chiamare", u"remove " + s_id + u"|fatta"}));

    reminders().clear();
    const QList<Meeting> trashed = store().trashedMeetings();
    ASSERT_EQ(trashed.size(), 1);
    (void)store().restore(trashed.first());
    // Finished actions bring nothing back, so the date is that of the open line, 4 March, and not
    // the 5 March of the ticked one.
    EXPECT_EQ(reminders(), QStringList{u"upsert " + s_id + u"|chiamare|Chiamare|2025-03-04T00:00:00|0"});
}

} // namespace
