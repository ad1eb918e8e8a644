#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/services/ReminderListMirror.h"
#include "app/CompositionRoot.h"
#include "platform/calendar/ReminderListVdir.h"
#include "tests/ai/QtPrinters.h"
#include "tests/support/ReminderListFake.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestNeeds.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>

namespace {

// The zone is fixed so that expected texts do not depend on the machine. Rome is one hour ahead of
// UTC in December, so 15:30 here is 14:30Z in a file.
QDateTime rome(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone("Europe/Rome"));
}

// A value that is missing or is no dictionary reads as an empty map, so callers can use contains()
// and value() without checking first.
QVariantMap map(const QString &key)
{
    return Defaults::shared().dictionary(key).value_or(QVariantMap());
}

// The mirror over a real vdir list, read back by todoman.
class RemindersMirrorTest : public NorvaneTest
{
protected:
    void SetUp() override
    {
        NorvaneTest::SetUp();
        m_clock = std::make_unique<ManualClock>(rome(2026, 12, 17, 9, 0));
        // The mirror shares this list, so a test can also go around the mirror and read or save
        // items directly.
        m_list = std::make_shared<ReminderListVdir>(dataHome() + u"/Norvane/reminders"_qs, m_clock.get());
        m_mirror = std::make_unique<ReminderListMirror>(m_list);
    }

    QString folder() const { return m_list->folder(); }
    // The names come back sorted, so an expected list has to be sorted as well before the two are
    // compared.
    QStringList files() const { return QDir(folder()).entryList({u"*.ics"_qs}, QDir::Files, QDir::Name); }

    // `todo list` of every reminder, as todoman reads the folder, by summary.
    QMap<QString, QJsonObject> todoList()
    {
        const QString todoman = QStandardPaths::findExecutable(u"todoman"_qs);
        if (todoman.isEmpty())
            return {};
        // Keyed by title, so two reminders with the same title would fall into one entry: a test
        // needs distinct titles for its counts to mean anything.
        QMap<QString, QJsonObject> bySummary;
        writeFile(configHome() + u"/todoman/config.py"_qs,
            "path = \"" + folder().toUtf8() + "\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\n");
        QProcess process;
        process.start(todoman, {u"--porcelain"_qs, u"list"_qs, u"--status"_qs, u"ANY"_qs});
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a map.
        EXPECT_TRUE(process.waitForFinished(60000));
        const QByteArray error = process.readAllStandardError();
        EXPECT_EQ(process.exitCode(), 0) << error.toStdString();
        for (const QJsonValue &todo : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
            bySummary.insert(todo[u"summary"_qs].toString(), todo.toObject());
        return bySummary;
    }
    void requireTodoman()
    {
        if (QStandardPaths::findExecutable(u"todoman"_qs).isEmpty())
            NORVANE_SKIP_WITHOUT("todoman is not installed (scripts/setup installs it)");
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // clock, which the list received as a raw pointer, is still there while the mirror and the
    // list go away.
    std::unique_ptr<ManualClock> m_clock;
    std::shared_ptr<ReminderListVdir> m_list;
    std::unique_ptr<ReminderListMirror> m_mirror;
};

// Follows one reminder with a time and one with only a day through creation, completion, update
// and removal. The last argument of upsert tells them apart: true keeps the time and adds an
// alarm, false keeps the date alone.
TEST_F(RemindersMirrorTest, todomanListsTheMirroredRemindersWithDueDatesAndCompletion)
{
    requireTodoman();
    const QString timedKey = u"meeting-1|invia il preventivo"_qs;
    const QString dayKey = u"meeting-1|chiama anna"_qs;
    // The 42 extra seconds show where precision is kept: the due time comes back as 15:30:00,
    // while the alarm in the file is still at 14:30:42Z.
    m_mirror->upsert(timedKey, u"Invia il preventivo"_qs, rome(2026, 12, 18, 15, 30).addSecs(42), true);
    m_mirror->upsert(dayKey, u"Chiama Anna"_qs, rome(2026, 12, 19, 16, 0), false);
    m_mirror->setCompleted(dayKey, true);

    QMap<QString, QJsonObject> listed = todoList();
    // The keys of a QMap are in alphabetical order, not in the order of the upserts.
    ASSERT_EQ(listed.keys(), (QStringList{u"Chiama Anna"_qs, u"Invia il preventivo"_qs}));
    const QJsonObject day = listed[u"Chiama Anna"_qs];
    const QJsonObject timed = listed[u"Invia il preventivo"_qs];
    // Due times arrive as epoch seconds in a JSON number. A double holds whole numbers of this
    // size exactly, so the cast loses nothing.
    EXPECT_EQ(qint64(timed[u"due"_qs].toDouble()), rome(2026, 12, 18, 15, 30).toSecsSinceEpoch()) << "to the minute";
    EXPECT_FALSE(timed[u"completed"_qs].toBool());
    // The 16:00 given to upsert is dropped, which leaves midnight at the start of 19 December.
    EXPECT_EQ(qint64(day[u"due"_qs].toDouble()), rome(2026, 12, 19, 0, 0).toSecsSinceEpoch()) << "the day, no time";
    EXPECT_TRUE(day[u"completed"_qs].toBool());

    // On disk: one file per reminder named by a hash, the key kept inside, an alarm only with a time.
    const QString timedFile = map(ReminderListMirror::mapKey).value(timedKey).toString();
    const QString dayFile = map(ReminderListMirror::mapKey).value(dayKey).toString();
    EXPECT_EQ(timedFile, ReminderListVdir::fileNameFor(timedKey));
    QStringList both{timedFile, dayFile};
    both.sort();
    EXPECT_EQ(files(), both);
    for (const QString &name : files())
        EXPECT_FALSE(name.contains(u"preventivo"_qs) || name.contains(u"anna"_qs)) << name.toStdString();
    const QByteArray timedText = readFile(folder() + u'/' + timedFile);
    const QByteArray dayText = readFile(folder() + u'/' + dayFile);
    EXPECT_TRUE(timedText.contains("X-NORVANE-ACTION-KEY:meeting-1|invia il preventivo"));
    EXPECT_TRUE(timedText.contains("BEGIN:VALARM"));
    EXPECT_TRUE(timedText.contains("TRIGGER;VALUE=DATE-TIME:20261218T143042Z")) << timedText.toStdString();
    EXPECT_FALSE(dayText.contains("BEGIN:VALARM"));
    EXPECT_TRUE(dayText.contains("DUE;VALUE=DATE:20261219")) << dayText.toStdString();
    EXPECT_EQ(map(ReminderListMirror::extMapKey).size(), 2);

    // Updating the same key rewrites that same reminder: title, due date and a replaced alarm.
    m_mirror->upsert(timedKey, u"Invia il preventivo firmato"_qs, rome(2026, 12, 21, 11, 0), true);
    m_mirror->setCompleted(dayKey, false);
    EXPECT_EQ(files().size(), 2);
    const QByteArray updated = readFile(folder() + u'/' + timedFile);
    // One alarm means that the old trigger was replaced, not joined by a second one. The new one
    // is 11:00 in Rome, written as 10:00Z.
    EXPECT_EQ(updated.count("BEGIN:VALARM"), 1);
    EXPECT_TRUE(updated.contains("TRIGGER;VALUE=DATE-TIME:20261221T100000Z"));
    listed = todoList();
    ASSERT_EQ(listed.keys(), (QStringList{u"Chiama Anna"_qs, u"Invia il preventivo firmato"_qs}));
    EXPECT_EQ(qint64(listed[u"Invia il preventivo firmato"_qs][u"due"_qs].toDouble()),
        rome(2026, 12, 21, 11, 0).toSecsSinceEpoch());
    EXPECT_FALSE(listed[u"Chiama Anna"_qs][u"completed"_qs].toBool());

    // Removal has to clear both maps along with the file, or an entry would go on pointing at a
    // reminder that is gone.
    m_mirror->remove(dayKey);
    EXPECT_EQ(todoList().size(), 1);
    EXPECT_FALSE(map(ReminderListMirror::mapKey).contains(dayKey));
    EXPECT_FALSE(map(ReminderListMirror::extMapKey).contains(dayKey));
}

// Three cases of rekey: onto the same key the entry stays, onto a free key the file moves over
// with a new title, and onto a tracked key the source's reminder is deleted while the target's is
// kept.
TEST_F(RemindersMirrorTest, rekeyMovesTheLinkAndRetitlesOrDropsTheOldReminder)
{
    requireTodoman();
    m_mirror->upsert(u"A"_qs, u"Old title"_qs, rome(2026, 12, 18, 10, 0), true);
    // Storing the entry under the new key and then erasing the old one would lose it here, as both
    // are the same key.
    m_mirror->rekey(u"A"_qs, u"A"_qs, u"Ignored"_qs);
    EXPECT_TRUE(map(ReminderListMirror::mapKey).contains(u"A"_qs));

    m_mirror->rekey(u"A"_qs, u"B"_qs, u"New title"_qs);
    EXPECT_FALSE(map(ReminderListMirror::mapKey).contains(u"A"_qs));
    // A rekey does not rename the file: B now points at a name derived from A. A tracked reminder
    // must therefore be looked up in the map and not through fileNameFor(key).
    EXPECT_EQ(map(ReminderListMirror::mapKey).value(u"B"_qs).toString(), ReminderListVdir::fileNameFor(u"A"_qs));
    EXPECT_EQ(todoList().keys(), QStringList{u"New title"_qs});

    // A new reminder for the old key cannot take the file the moved one still has.
    m_mirror->upsert(u"A"_qs, u"Again A"_qs, rome(2026, 12, 19, 10, 0), false);
    ASSERT_EQ(files().size(), 2);
    EXPECT_EQ(todoList().keys(), (QStringList{u"Again A"_qs, u"New title"_qs}));

    // Onto a key that is already tracked: A's reminder goes, B's stays as it was.
    m_mirror->rekey(u"A"_qs, u"B"_qs, u"Should not appear"_qs);
    EXPECT_EQ(todoList().keys(), QStringList{u"New title"_qs});
    EXPECT_FALSE(map(ReminderListMirror::mapKey).contains(u"A"_qs));
}

TEST_F(RemindersMirrorTest, aReminderFoundByItsExternalIdentifierIsLinkedAgain)
{
    m_mirror->upsert(u"K"_qs, u"Task"_qs, rome(2026, 12, 18, 10, 0), true);
    const QString oldName = map(ReminderListMirror::mapKey).value(u"K"_qs).toString();
    // A full resync gives the item a new file name; its UID stays.
    ASSERT_TRUE(QFile::rename(folder() + u'/' + oldName, folder() + u"/resynced-item.ics"_qs));

    // The name stored for K no longer exists, so the item has to be found by the UID inside the
    // file. One call must both complete it and put the new name into the map.
    m_mirror->setCompleted(u"K"_qs, true);
    EXPECT_EQ(map(ReminderListMirror::mapKey).value(u"K"_qs).toString(), u"resynced-item.ics"_qs);
    const std::optional<ReminderList::Item> item = m_list->item(u"resynced-item.ics"_qs);
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(item->completed);

    // Deleted by the user: setCompleted does nothing, remove only forgets, upsert makes a new one.
    ASSERT_TRUE(QFile::remove(folder() + u"/resynced-item.ics"_qs));
    m_mirror->setCompleted(u"K"_qs, false);
    EXPECT_TRUE(files().isEmpty());
    m_mirror->upsert(u"K"_qs, u"Task"_qs, rome(2026, 12, 18, 10, 0), true);
    EXPECT_EQ(files().size(), 1);
    m_mirror->remove(u"K"_qs);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(map(ReminderListMirror::mapKey).contains(u"K"_qs));
}

TEST_F(RemindersMirrorTest, identifiersFromTheDefaultsNeverLeaveTheFolder)
{
    writeFile(dataHome() + u"/outside.ics"_qs, "keep me");
    // From dataHome()/Norvane/reminders two steps up lead to dataHome(), so this name points at
    // the file written above. Joining it to the folder unchecked would let remove delete that
    // file, or setCompleted rewrite it.
    Defaults::shared().set(ReminderListMirror::mapKey, QVariantMap{{u"K"_qs, u"../../outside.ics"_qs}});
    m_mirror->remove(u"K"_qs);
    m_mirror->setCompleted(u"K"_qs, true);
    EXPECT_EQ(readFile(dataHome() + u"/outside.ics"_qs), QByteArray("keep me"));

    // An item replaced by a link is never written through.
    m_mirror->upsert(u"L"_qs, u"Linked"_qs, rome(2026, 12, 18, 10, 0), true);
    const QString item = folder() + u'/' + map(ReminderListMirror::mapKey).value(u"L"_qs).toString();
    // The link's target gets the text of a real item, so it is turned down for being a link and
    // not because it cannot be parsed.
    const QByteArray outsideItem = readFile(item);
    writeFile(dataHome() + u"/outside-item.ics"_qs, outsideItem);
    ASSERT_TRUE(QFile::remove(item));
    ASSERT_TRUE(QFile::link(dataHome() + u"/outside-item.ics"_qs, item));
    // Both ways of writing an item are tried. The comparison that follows is byte for byte, so
    // even a changed timestamp in the outside file would show.
    m_mirror->upsert(u"L"_qs, u"Changed"_qs, rome(2026, 12, 19, 10, 0), true);
    m_mirror->setCompleted(u"L"_qs, true);
    EXPECT_EQ(readFile(dataHome() + u"/outside-item.ics"_qs), outsideItem);
}

TEST_F(RemindersMirrorTest, aMapThatIsNotADictionaryOfTextsReadsAsEmpty)
{
    // Two wrong shapes: a number where a file name belongs, and a text where the whole dictionary
    // belongs. The number must not be converted into a file named "42".
    Defaults::shared().set(ReminderListMirror::mapKey, QVariantMap{{u"K"_qs, 42}});
    Defaults::shared().set(ReminderListMirror::extMapKey, u"not a map"_qs);
    m_mirror->setCompleted(u"K"_qs, true); // not tracked: nothing happens
    EXPECT_TRUE(files().isEmpty());
    m_mirror->upsert(u"N"_qs, u"New"_qs, rome(2026, 12, 18, 10, 0), false);
    // The unreadable K entry is not carried along: the next write starts from an empty map and
    // stores N alone.
    EXPECT_EQ(map(ReminderListMirror::mapKey).keys(), QStringList{u"N"_qs});
    EXPECT_EQ(map(ReminderListMirror::extMapKey).keys(), QStringList{u"N"_qs});
}

// Runs the mirror over a fake that counts access requests and holds its items where a test can
// look at them. The members are initialised in the order they are declared, so m_fake has to stand
// before the mirror built from it.
class RemindersAccessTest : public NorvaneTest
{
protected:
    std::shared_ptr<ReminderListFake> m_fake = std::make_shared<ReminderListFake>();
    ReminderListMirror m_mirror{m_fake};
};

// While access is undecided, calls for an unknown key have nothing to change. They must return
// before the question is asked, and must leave no entry behind in the Defaults.
TEST_F(RemindersAccessTest, untrackedKeysAreLeftAloneAndNeverAsk)
{
    m_fake->accessState = ReminderList::Access::notDetermined;
    m_mirror.setCompleted(u"never"_qs, true);
    m_mirror.remove(u"never"_qs);
    m_mirror.rekey(u"never"_qs, u"other"_qs, u"T"_qs);
    EXPECT_EQ(m_fake->accessRequests, 0);
    EXPECT_TRUE(Defaults::shared().keys().isEmpty());

    // The first upsert asks, and runs once the answer came.
    m_mirror.upsert(u"K"_qs, u"T"_qs, QDateTime::currentDateTimeUtc(), true);
    EXPECT_EQ(m_fake->accessRequests, 1);
    // upsert has returned, but the item is not there yet: the work goes on only after the answer,
    // so the test has to wait for it.
    EXPECT_TRUE(m_fake->items.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return m_fake->items.size() == 1; }));
    EXPECT_TRUE(map(ReminderListMirror::mapKey).contains(u"K"_qs));
}

TEST_F(RemindersAccessTest, withAccessDeniedOnlyTheRekeyMapMoveHappens)
{
    const QDateTime due = QDateTime::currentDateTimeUtc();
    m_mirror.upsert(u"A"_qs, u"T"_qs, due, true);
    // With the fake's initial access state the item is stored before upsert returns, so no wait is
    // needed here.
    ASSERT_EQ(m_fake->items.size(), 1);
    const QVariantMap before = map(ReminderListMirror::mapKey);

    m_fake->accessState = ReminderList::Access::denied;
    m_mirror.upsert(u"B"_qs, u"T"_qs, due, true);
    m_mirror.setCompleted(u"A"_qs, true);
    m_mirror.remove(u"A"_qs);
    EXPECT_EQ(m_fake->items.size(), 1);
    EXPECT_FALSE(m_fake->items.cbegin()->completed);
    EXPECT_EQ(map(ReminderListMirror::mapKey), before);

    // A rekey has two halves. Moving the map entries touches only the Defaults and goes ahead, so
    // the reminder can still be found under its new key; changing the title needs the list and is
    // left out.
    m_mirror.rekey(u"A"_qs, u"C"_qs, u"Renamed"_qs);
    EXPECT_EQ(map(ReminderListMirror::mapKey).keys(), QStringList{u"C"_qs});
    EXPECT_EQ(map(ReminderListMirror::extMapKey).keys(), QStringList{u"C"_qs});
    EXPECT_EQ(m_fake->items.cbegin()->title, u"T"_qs) << "no retitle without access";
    // Denied is an answer already given, so unlike notDetermined it must not lead to another
    // request.
    EXPECT_EQ(m_fake->accessRequests, 0);
}

// Alarms and due dates another program wrote that this list cannot read (after the year 3000,
// a month that does not exist, a trigger relative to the due date) read as none, and a save
// that brings none of its own leaves them in the file as they were.
TEST_F(RemindersMirrorTest, alarmsThatCannotBeReadAreNeverWrittenAway)
{
    // The due and trigger texts are whole property lines: they build the file first and are
    // searched for in the saved file later.
    struct Case {
        const char *name;
        QByteArray due;
        QByteArray trigger;
    };
    const QList<Case> cases = {
        {"afterYear3000", "DUE:35000101T090000Z", "TRIGGER;VALUE=DATE-TIME:35000101T085000Z"},
        {"month95", "DUE:20269501T090000Z", "TRIGGER;VALUE=DATE-TIME:20269501T085000Z"},
        {"hour99", "DUE:20261218T990000Z", "TRIGGER;VALUE=DATE-TIME:20261218T990000Z"},
        {"relative", "DUE:20261218T090000Z", "TRIGGER:-PT15M"},
    };
    // No upsert has run in this test, so nothing has made the folder before the files are written
    // straight into it.
    QDir().mkpath(folder());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + u".ics"_qs;
        QByteArray text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//other//EN\nBEGIN:VTODO\nUID:" + QByteArray(c.name)
            + "\nSUMMARY:Altro\n" + c.due + "\nBEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\n" + c.trigger
            + "\nEND:VALARM\nEND:VTODO\nEND:VCALENDAR\n";
        // iCalendar lines end in CRLF, so the breaks are converted once the text is put together.
        writeFile(folder() + u'/' + name, text.replace("\n", "\r\n"));

        std::optional<ReminderList::Item> item = m_list->item(name);
        ASSERT_TRUE(item.has_value());
        EXPECT_FALSE(item->alarm.has_value());
        // True for the relative case alone. Its due date was understood, so a save may write it in
        // another form; in the other three the original DUE line has to survive.
        const bool dueReadable = c.due.contains("20261218T090000Z");
        EXPECT_EQ(item->due.isValid(), dueReadable);
        // Completion is the one change made. The item goes back without an alarm, and in three
        // cases without a valid due date, and save must not take that as a wish to delete them.
        item->completed = true;
        ASSERT_TRUE(m_list->save(*item));
        // A long iCalendar line is folded by a line break and a space. Joining the pieces again
        // lets contains() find a property that was split.
        const QByteArray saved = readFile(folder() + u'/' + name).replace("\r\n ", "");
        EXPECT_TRUE(saved.contains(c.trigger)) << saved.toStdString();
        EXPECT_TRUE(dueReadable || saved.contains(c.due)) << saved.toStdString();
        EXPECT_TRUE(saved.contains("STATUS:COMPLETED"));

        // An alarm of the item's own replaces it.
        item = m_list->item(name);
        ASSERT_TRUE(item.has_value());
        item->alarm = rome(2026, 12, 18, 8, 45);
        ASSERT_TRUE(m_list->save(*item));
        const QByteArray replaced = readFile(folder() + u'/' + name);
        EXPECT_FALSE(replaced.contains(c.trigger));
        EXPECT_EQ(m_list->item(name)->alarm, rome(2026, 12, 18, 8, 45));
    }
}

// The fixtures above build their mirror themselves, so they would pass even if the application
// used something else. The cast gives null when the service is of another type or is not set.
TEST(RemindersWiringTest, theApplicationHandsTheMirrorToTheMeetingStore)
{
    const StoreServices services = CompositionRoot::storeServices();
    EXPECT_NE(std::dynamic_pointer_cast<ReminderListMirror>(services.reminders), nullptr);
}

} // namespace
