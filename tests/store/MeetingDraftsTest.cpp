/*
 * Checks how a meeting store makes and finds meeting folders on a real disk: the names and
 * contents of new drafts, which meetings belong to a calendar event, which of them a recording may
 * reuse, and which folders hold an unfinished session. The tests write folders through the
 * fixture, call the store under a clock that stands still until a test moves it, and compare ids,
 * file bytes and settings. Tests that write meetings for the store to look up call reload() first;
 * the static checks are called without it.
 */
#include "Core/store/MeetingStore.h"

#include "Core/base/Defaults.h"
#include "Core/store/RecordingGuard.h"
#include "tests/store/StoreFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class MeetingDraftsTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The lambda reads m_now at each call, so a test moves the store's time just by assigning
        // the member.
        m_store.setClock([this] { return m_now; });
    }

    // The 400 milliseconds must not show in an id, which goes down to whole seconds.
    QDateTime m_now = QDateTime(QDate(2025, 3, 4), QTime(10, 0, 0, 400));
    MeetingStore m_store;
};

TEST_F(MeetingDraftsTest, NamesMoveOnBySecondsWhileTaken)
{
    // The clock stands still over the three calls, so each starts from 10-00-00: the second steps
    // on to 01, the third past both to 02.
    const Meeting first = m_store.newDraft(QString()).value();
    const Meeting second = m_store.newDraft(QString()).value();
    const Meeting third = m_store.newDraft(QString()).value();
    EXPECT_EQ(first.id, u"2025-03-04_10-00-00");
    EXPECT_EQ(second.id, u"2025-03-04_10-00-01");
    EXPECT_EQ(third.id, u"2025-03-04_10-00-02");
    EXPECT_EQ(m_store.meetings().size(), 3);

    // A name held by the trash or the notebook is taken too: it is the sync record name.
    m_now = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
    QDir().mkpath(folder(QStringLiteral("_Cestino/2025-03-05_09-00-00")));
    QDir().mkpath(folder(QStringLiteral("_Taccuino/2025-03-05_09-00-01")));
    // A plain file takes a name as a folder does. With 00 in the trash, 01 in the notebook and 02
    // a file, the first free second is 03.
    writeFile(folder(QStringLiteral("2025-03-05_09-00-02")), "un file");
    EXPECT_EQ(m_store.newDraft(QString()).value().id, u"2025-03-05_09-00-03");
}

TEST_F(MeetingDraftsTest, NewFolderContents)
{
    // A title of spaces counts as none: no "meta.json" is written, and the title shown is built
    // from the date.
    const Meeting blank = m_store.newDraft(QStringLiteral("   ")).value();
    EXPECT_FALSE(hasMeta(blank.folder));
    EXPECT_TRUE(QFileInfo::exists(blank.folder + QStringLiteral("/mynotes.md")));
    EXPECT_EQ(QFileInfo(blank.folder + QStringLiteral("/mynotes.md")).size(), 0);
    EXPECT_EQ(blank.title, QStringLiteral("Riunione del ") + MeetingStore::dateFormatter(m_now));
    EXPECT_EQ(blank.title, QStringLiteral("Riunione del 4 mar 2025, 10:00"));

    // An event id given as an empty string is still written as a key, while the empty address is
    // dropped. The title is trimmed before it is stored.
    const Meeting event = m_store.newDraft(QStringLiteral("  Revisione \n"), QString(), QString()).value();
    EXPECT_EQ(metaBytes(event.folder), R"({"eventId":"","title":"Revisione"})");
    EXPECT_EQ(event.title, u"Revisione");
    EXPECT_EQ(event.eventId, QString());
    EXPECT_FALSE(event.meetingURL);

    // With no title there is no "title" key either. The slashes of the address are escaped in the
    // stored bytes.
    const Meeting call
        = m_store.newDraft(QString(), QStringLiteral("CAL:E1"), QStringLiteral("https://meet.it/x")).value();
    EXPECT_EQ(metaBytes(call.folder), R"({"eventId":"CAL:E1","meetingURL":"https:\/\/meet.it\/x"})");
    EXPECT_EQ(call.meetingURL, u"https://meet.it/x");
}

TEST_F(MeetingDraftsTest, UnwritableRootReportsTheFailure)
{
    // The recordings folder is set below a regular file, so it cannot be created. The draft must
    // then leave no row in the list and the file as it was.
    const QString blocker = tempPath(QStringLiteral("file"));
    writeFile(blocker, "x");
    Defaults::shared().set(QStringLiteral("recordingsFolder"), QString(blocker + QStringLiteral("/root")));
    const std::expected<Meeting, StoreError> m
        = m_store.newDraft(QStringLiteral(" Titolo "), QStringLiteral("E"), QString());
    ASSERT_FALSE(m.has_value());
    EXPECT_FALSE(m.error().body.isEmpty());
    EXPECT_TRUE(m_store.meetings().isEmpty());
    EXPECT_EQ(readFile(blocker), QByteArray("x"));
}

TEST_F(MeetingDraftsTest, MeetingsOfAnEvent)
{
    // 2025-03-04 09:00 in Rome is 08:00 UTC.
    const qint64 occurrence = QDateTime(QDate(2025, 3, 4), QTime(9, 0)).toSecsSinceEpoch();
    // One week later, 604800 seconds on: another occurrence of the same repeating event.
    const qint64 otherOccurrence = occurrence + 7 * 86400;
    // The event id is pasted into the JSON as it is, so it must hold nothing that needs escaping.
    const auto stored = [&](const char *id, const QString &eventId) {
        meeting(QString::fromLatin1(id), {{QStringLiteral("meta.json"), "{\"eventId\":\"" + eventId.toUtf8() + "\"}"}});
    };
    stored("2025-03-06_10-00-00", QStringLiteral("CAL-B:EV1"));
    stored("2025-03-05_10-00-00", QStringLiteral("EV1"));
    stored("2025-03-04_23-30-00", QStringLiteral("EV3"));
    stored("2025-03-04_09-05-00", QStringLiteral("CAL:EV3#") + QString::number(otherOccurrence));
    stored("2025-03-03_09-00-00", QStringLiteral("EV3"));
    stored("2025-03-02_09-00-00", QStringLiteral("END:"));
    stored("2025-03-01_09-00-00", QString());
    m_store.reload();

    struct Case {
        QString identifier;
        QStringList ids;
    };
    // The calendar before the event id is not compared, so "CAL-A:EV1" finds "CAL-B:EV1" and a
    // bare "EV1", newest first. Seconds after "#" narrow the search to one occurrence: a meeting
    // stored with a bare "EV3" matches by its day, one stored with an occurrence matches by that,
    // even if made a week before. An unreadable occurrence or an empty identifier finds nothing,
    // though a meeting with an empty event id exists.
    const Case cases[] = {
        {QStringLiteral("CAL-A:EV1"), {QStringLiteral("2025-03-06_10-00-00"), QStringLiteral("2025-03-05_10-00-00")}},
        {QStringLiteral("EV1"), {QStringLiteral("2025-03-06_10-00-00"), QStringLiteral("2025-03-05_10-00-00")}},
        {QStringLiteral("END:"), {QStringLiteral("2025-03-02_09-00-00")}},
        {QStringLiteral("X:END:"), {QStringLiteral("2025-03-02_09-00-00")}},
        {QStringLiteral("CAL:EV3#") + QString::number(occurrence), {QStringLiteral("2025-03-04_23-30-00")}},
        {QStringLiteral("EV3#") + QString::number(otherOccurrence), {QStringLiteral("2025-03-04_09-05-00")}},
        {QStringLiteral("EV3#abc"), {}},
        {QStringLiteral("EV9"), {}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        QStringList found;
        for (const Meeting &m : m_store.meetings(c.identifier))
            found.append(m.id);
        EXPECT_EQ(found, c.ids);
    }
}

TEST_F(MeetingDraftsTest, RecordingGoesIntoAFreeMeetingOfTheEvent)
{
    // A system track of 1,000,000 bytes makes this meeting count as recorded, so the event needs a
    // new one.
    const QString busy = meeting(QStringLiteral("2025-03-01_09-00-00"),
        {{QStringLiteral("meta.json"), R"({"eventId":"CAL:E"})"},
            {QStringLiteral("system.wav"), QByteArray(1'000'000, '\0')}});
    m_store.reload();
    const Meeting fresh = m_store.draftForRecording(QStringLiteral("Call"), QStringLiteral("CAL:E")).value();
    EXPECT_EQ(fresh.id, u"2025-03-04_10-00-00");
    EXPECT_EQ(fresh.eventId, u"CAL:E");

    // The new meeting is free, so the next recording of the event reuses it.
    EXPECT_EQ(m_store.draftForRecording(QStringLiteral("Call"), QStringLiteral("X:E")).value().id, fresh.id);

    // One byte under the limit the old meeting is free again. The newer one has to go first, or it
    // could be picked instead.
    writeFile(busy + QStringLiteral("/system.wav"), QByteArray(999'999, '\0'));
    QDir(fresh.folder).removeRecursively();
    m_store.reload();
    EXPECT_EQ(m_store.draftForRecording(QStringLiteral("Call"), QStringLiteral("CAL:E")).value().id,
        u"2025-03-01_09-00-00");

    // Without an event there is always a new meeting.
    EXPECT_EQ(m_store.draftForRecording(QStringLiteral("Call")).value().id, u"2025-03-04_10-00-00");
}

TEST_F(MeetingDraftsTest, RecordingAndBriefPresence)
{
    const auto at = [&](const char *id, const QMap<QString, QByteArray> &files) {
        meeting(QString::fromLatin1(id), files);
        return *MeetingStore::meeting(folder(QString::fromLatin1(id)));
    };
    // A note holding just a line break counts for hasRecording() but not for the guard, so the two
    // checks cannot stand in for each other.
    const Meeting lineBreak = at("a", {{QStringLiteral("notes.md"), "\n"}});
    EXPECT_TRUE(MeetingStore::hasRecording(lineBreak));
    EXPECT_FALSE(RecordingGuard::holdsRecording(lineBreak.folder));

    // The audio file counts even when empty.
    EXPECT_TRUE(MeetingStore::hasRecording(at("b", {{QStringLiteral("audio.m4a"), ""}})));
    EXPECT_TRUE(MeetingStore::hasRecording(at("c", {{QStringLiteral("transcript.txt"), " "}})));
    // An empty note does not count, nor does a raw microphone track without a finished file beside
    // it.
    EXPECT_FALSE(
        MeetingStore::hasRecording(at("d", {{QStringLiteral("notes.md"), ""}, {QStringLiteral("mic.wav"), "x"}})));
    // A lone 0xFF byte is not valid UTF-8, and such a note counts as none.
    EXPECT_FALSE(MeetingStore::hasRecording(at("e", {{QStringLiteral("notes.md"), "\xff"}})));

    EXPECT_TRUE(MeetingStore::hasBrief(at("f", {{QStringLiteral("mynotes.md"), "x\n## Brief pre-meeting\n- punto"}})));
    EXPECT_FALSE(MeetingStore::hasBrief(at("g", {{QStringLiteral("mynotes.md"), "## brief pre-meeting"}})));
    EXPECT_FALSE(MeetingStore::hasBrief(at("h", {})));
}

TEST_F(MeetingDraftsTest, InterruptedSessions)
{
    // A raw or mixed track with neither note nor transcript marks a session as interrupted. The
    // trash and the dot folder hold tracks too, but must not be listed.
    const QString mic = meeting(QStringLiteral("2025-03-01_09-00-00"), {{QStringLiteral("mic.wav"), "x"}});
    const QString mixed = meeting(QStringLiteral("2025-03-02_09-00-00"), {{QStringLiteral("mixed_16k.wav"), "x"}});
    meeting(QStringLiteral("2025-03-03_09-00-00"), {{QStringLiteral("notes.md"), "# Fatto"}});
    meeting(QStringLiteral("_Cestino"), {{QStringLiteral("mic.wav"), "x"}});
    meeting(QStringLiteral(".tmp"), {{QStringLiteral("system.wav"), "x"}});

    // Sorted so that the check does not depend on the order folders are read in.
    QStringList sessions = MeetingStore::interruptedSessions();
    sessions.sort();
    EXPECT_EQ(sessions, (QStringList{mic, mixed}));

    // The transcript ends the interrupted state by being there, even with no bytes in it.
    writeFile(mixed + QStringLiteral("/transcript.txt"), "");
    EXPECT_EQ(MeetingStore::interruptedSessions(), QStringList{mic});

    // The same folder given twice is kept once, and by its name rather than its path.
    MeetingStore::ignoreInterrupted({mic, mic});
    EXPECT_TRUE(MeetingStore::interruptedSessions().isEmpty());
    EXPECT_EQ(Defaults::shared().stringArray(QStringLiteral("ignoredInterrupted")),
        QStringList{QStringLiteral("2025-03-01_09-00-00")});
    // A later call adds to the stored list instead of replacing it.
    MeetingStore::ignoreInterrupted({mixed});
    EXPECT_EQ(Defaults::shared().stringArray(QStringLiteral("ignoredInterrupted"))->size(), 2);
}

} // namespace
