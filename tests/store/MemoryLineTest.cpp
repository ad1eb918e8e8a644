/*
 * Tests the one-line reminders drawn from past meetings, one for today's next calendar event and
 * one for the last open promise, plus the helpers that shorten text and count days. Library tests
 * write meetings with add(), call store.reload() so that the store takes them in, and only then
 * ask MemoryLine, which reads from the store it is given. The wording also depends on the user
 * name in the fake profile, which a test may change between two calls without a reload.
 */
#include "Core/store/MemoryLine.h"

#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "tests/store/DigestFixtures.h"
#include "tests/store/FakeStoreServices.h"

using namespace DigestFixtures;

namespace {

class MemoryLineTest : public DigestTest
{
protected:
    void SetUp() override
    {
        DigestTest::SetUp();
        StoreServices services = fakeServices();
        // Keeps a pointer to the profile handed to the store, so that a later change of userName
        // reaches it. The cast is unchecked and holds only while fakeServices() puts a
        // FakeUserProfile there.
        profile = std::static_pointer_cast<FakeUserProfile>(services.profile);
        profile->userName = u"Lorenzo"_qs;
        store.setServices(services);
    }

    // A meeting with a stored title and project, and a note holding the given action lines.
    void add(const QString &id,
        const QString &title,
        const std::optional<QString> &project,
        const QByteArray &actionLines,
        const std::optional<QDateTime> &dateOverride = std::nullopt)
    {
        QJsonObject meta{{u"title"_qs, title}};
        if (project)
            meta.insert(u"folder"_qs, *project);
        if (dateOverride)
            meta.insert(u"dateOverride"_qs, double(dateOverride->toSecsSinceEpoch()));
        meeting(id,
            {{u"meta.json"_qs, MetaFile::bytes(meta)},
                {u"notes.md"_qs, "# " + title.toUtf8() + "\n\n## Azioni\n" + actionLines}});
    }

    // Events with the same title share an id. Since add() stores no eventId, these tests cannot
    // match a meeting to an event by id.
    static CalEvent event(const QString &title, const QDateTime &start, const QDateTime &end)
    {
        return CalEvent{.id = u"EV-"_qs + title, .title = title, .start = start, .end = end};
    }

    std::shared_ptr<FakeUserProfile> profile;
    MeetingStore store;
};

TEST_F(MemoryLineTest, TodayRecallsThePromiseOfTheRelatedMeeting)
{
    add(u"2025-06-02_10-00-00"_qs,
        u"Revisione budget Alfa"_qs,
        std::nullopt,
        "- [x] **Lorenzo** – Gia fatto\n- [ ] Senza responsabile\n- [ ] **Lorenzo** – Inviare il preventivo [12:30]\n"
        "- [ ] **Didar** – Fissare la demo\n");
    store.reload();
    const QDateTime now = local(2025, 6, 10, 11);
    const QList<CalEvent> events = {event(u"Revisione budget Alfa"_qs, local(2025, 6, 10, 15), local(2025, 6, 10, 16))};

    const std::optional<MemoryLine::Line> line = MemoryLine::todayWithAPast(store, events, now);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, u"Oggi ci torni. Avevi promesso: Inviare il preventivo");
    EXPECT_EQ(line->meetingID, u"2025-06-02_10-00-00");
    EXPECT_EQ(line->file, u"notes.md"_qs);
    EXPECT_EQ(line->line, 5);
    EXPECT_EQ(line->source, u"Revisione budget Alfa");
    EXPECT_FALSE(line->project);

    // There is no reload here: whether the promise is the user's own is decided at the call, and
    // the same action gets another wording.
    profile->userName = u"Someone else"_qs;
    const std::optional<MemoryLine::Line> theirs = MemoryLine::todayWithAPast(store, events, now);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->text, u"Oggi ci torni. L'ultima volta toccava a Lorenzo: Inviare il preventivo");
}

// The events are not listed in time order. At 11:00 the Alfa event, running since 10:00, still
// counts; at 12:00 it has ended and the one at 15:00 is next; at 16:00 that one ends at this very
// minute and counts as ended.
TEST_F(MemoryLineTest, OnlyTheNextEventOfTodayThatHasNotEndedCounts)
{
    add(u"2025-06-02_10-00-00"_qs,
        u"Revisione budget Alfa"_qs,
        std::nullopt,
        "- [ ] **Didar** – Inviare il preventivo\n");
    add(u"2025-06-03_10-00-00"_qs, u"Piano marketing Gamma"_qs, std::nullopt, "- [ ] **Sara** – Scrivere il piano\n");
    store.reload();
    const QList<CalEvent> events = {
        event(u"Piano marketing Gamma"_qs, local(2025, 6, 10, 15), local(2025, 6, 10, 16)),
        event(u"Revisione budget Alfa"_qs, local(2025, 6, 10, 10), local(2025, 6, 10, 11, 30)),
        event(u"Revisione budget Alfa"_qs, local(2025, 6, 11, 9), local(2025, 6, 11, 10)), // tomorrow
    };
    const auto textAt = [&](const QDateTime &now) {
        const auto line = MemoryLine::todayWithAPast(store, events, now);
        return line ? line->text : QString();
    };
    EXPECT_EQ(textAt(local(2025, 6, 10, 11)), u"Oggi ci torni. L'ultima volta toccava a Didar: Inviare il preventivo");
    EXPECT_EQ(textAt(local(2025, 6, 10, 12)), u"Oggi ci torni. L'ultima volta toccava a Sara: Scrivere il piano");
    EXPECT_EQ(textAt(local(2025, 6, 10, 16)), QString()); // all ended; tomorrow's is not today
    EXPECT_FALSE(MemoryLine::todayWithAPast(store, {}, local(2025, 6, 10, 11)));

    // The next event relates to nothing: the later ones of the day are not tried.
    const QList<CalEvent> unrelated
        = {event(u"Pranzo"_qs, local(2025, 6, 10, 12), local(2025, 6, 10, 13)), events.at(0)};
    EXPECT_FALSE(MemoryLine::todayWithAPast(store, unrelated, local(2025, 6, 10, 11)));
}

// The related meeting has only a done action, so the search widens to its project, Alfa. There 28
// May beats 20 May, while the action of 5 June is newer but belongs to Beta. The source then names
// the project, not a meeting.
TEST_F(MemoryLineTest, WithoutAnOwnActionTheNewestActionOfTheProjectIsRecalled)
{
    add(u"2025-06-02_10-00-00"_qs, u"Revisione budget Alfa"_qs, u"Alfa"_qs, "- [x] **Didar** – Fatto\n");
    add(u"2025-05-20_10-00-00"_qs, u"Kickoff"_qs, u"Alfa"_qs, "- [ ] **Anna** – Vecchia azione\n");
    add(u"2025-05-28_10-00-00"_qs, u"Stato lavori"_qs, u"Alfa"_qs, "- [ ] **Bruno** – Azione recente\n");
    add(u"2025-06-05_10-00-00"_qs, u"Altro"_qs, u"Beta"_qs, "- [ ] **Carla** – Di un altro progetto\n");
    store.reload();
    const auto line = MemoryLine::todayWithAPast(store,
        {event(u"Revisione budget Alfa"_qs, local(2025, 6, 10, 15), local(2025, 6, 10, 16))},
        local(2025, 6, 10, 9));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, u"Oggi ci torni. L'ultima volta toccava a Bruno: Azione recente");
    EXPECT_EQ(line->meetingID, u"2025-05-28_10-00-00");
    EXPECT_EQ(line->source, u"Alfa");
    EXPECT_EQ(line->project, u"Alfa"_qs);
}

// From 31 May at 10:00 to 10 June at 11:00 is 10 whole days. With no action to point at, file and
// line stay empty, while meetingID still leads to the meeting.
TEST_F(MemoryLineTest, WithoutAnyOpenActionTheLineTellsTheMeetingsAge)
{
    add(u"2025-05-31_10-00-00"_qs, u"Revisione budget Alfa"_qs, std::nullopt, "- [x] **Didar** – Fatto\n");
    add(u"2025-06-09_10-00-00"_qs, u"Piano marketing Gamma"_qs, u"Gamma"_qs, "");
    store.reload();
    const QDateTime now = local(2025, 6, 10, 11);
    const auto line = MemoryLine::todayWithAPast(store,
        {event(u"Revisione budget Alfa"_qs, local(2025, 6, 10, 15), local(2025, 6, 10, 16))},
        now);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, u"Oggi ci torni: l'ultima riunione è di 10 giorni fa.");
    EXPECT_EQ(line->meetingID, u"2025-05-31_10-00-00");
    EXPECT_FALSE(line->file);
    EXPECT_FALSE(line->line);
    EXPECT_EQ(line->source, u"Revisione budget Alfa");

    // Yesterday's meeting gives no line.
    EXPECT_FALSE(MemoryLine::todayWithAPast(store,
        {event(u"Piano marketing Gamma"_qs, local(2025, 6, 10, 15), local(2025, 6, 10, 16))},
        now));
    // Neither does the last promise: there is no open action with an owner.
    EXPECT_FALSE(MemoryLine::lastOpenPromise(store));
}

// The meeting of 1 June has no action both open and owned, so the search goes on to 20 May. The
// user's own promise of 1 May loses to it: date comes before ownership.
TEST_F(MemoryLineTest, LastPromiseComesFromTheNewestMeeting)
{
    add(u"2025-05-01_10-00-00"_qs, u"Vecchia"_qs, u"Alfa"_qs, "- [ ] **Lorenzo** – Vecchia promessa\n");
    add(u"2025-06-01_10-00-00"_qs, u"Recente"_qs, std::nullopt, "- [ ] Senza responsabile\n- [x] **Anna** – Fatto\n");
    add(u"2025-05-20_10-00-00"_qs, u"Media"_qs, std::nullopt, "- [ ] **Didar** – Inviare il preventivo\n");
    store.reload();
    std::optional<MemoryLine::Line> line = MemoryLine::lastOpenPromise(store);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, u"Nell'ultima riunione toccava a Didar: Inviare il preventivo");
    EXPECT_EQ(line->meetingID, u"2025-05-20_10-00-00");
    EXPECT_EQ(line->source, u"Media");
    EXPECT_EQ(line->line, 3);

    profile->userName = u"Didar"_qs;
    line = MemoryLine::lastOpenPromise(store);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, u"Nell'ultima riunione avevi promesso: Inviare il preventivo");
}

// The overrides give both folders one date, so date cannot decide. The expected meeting is taken
// from the first entry of store.actions(), not written as a fixed id.
TEST_F(MemoryLineTest, MeetingsOfTheSameDateFollowTheStoresActionOrder)
{
    const QDateTime same = local(2025, 6, 1, 10);
    add(u"2025-01-01_10-00-00"_qs, u"Uno"_qs, std::nullopt, "- [ ] **Anna** – Prima\n", same);
    add(u"2025-01-02_10-00-00"_qs, u"Due"_qs, std::nullopt, "- [ ] **Bruno** – Seconda\n", same);
    store.reload();
    const auto line = MemoryLine::lastOpenPromise(store);
    ASSERT_TRUE(line);
    ASSERT_FALSE(store.actions().isEmpty());
    EXPECT_EQ(line->meetingID, store.actions().constFirst().meetingID);
}

// Ends are trimmed, and up to 72 characters pass unchanged. Longer text is cut back to a whole
// word before the ellipsis: the hundred-character one keeps 71, as its 72nd is a space, and the
// next loses "lega", the part of "legale" that fits. Without spaces the cut falls at 72 exactly.
TEST_F(MemoryLineTest, ShortenKeepsOneLine)
{
    const QString seventyTwo = QString(u'a').repeated(36) + u' ' + QString(u'b').repeated(35);
    ASSERT_EQ(seventyTwo.size(), 72);
    const QString hundred = u"Preparare la presentazione dei risultati del trimestre per il consiglio di "
                            u"amministrazione e i soci."_qs;
    ASSERT_EQ(hundred.size(), 100);
    const QString noSpaces = QString(u'x').repeated(90);
    // 📅 is two UTF-16 units but one character.
    const QString emoji = u"\U0001F4C5"_qs.repeated(72);
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {seventyTwo, seventyTwo},
        {u"  \n Inviare il preventivo \t\n"_qs, u"Inviare il preventivo"_qs},
        {hundred, u"Preparare la presentazione dei risultati del trimestre per il consiglio…"_qs},
        {u"Rivedere il contratto con il fornitore e mandare le osservazioni al legale (entro venerdì)"_qs,
            u"Rivedere il contratto con il fornitore e mandare le osservazioni al…"_qs},
        // The cut ends in "(entro": that word goes too.
        {u"Mandare le osservazioni sul contratto al legale dello studio (entro venerdì 14 marzo) e poi firmare"_qs,
            u"Mandare le osservazioni sul contratto al legale dello studio…"_qs},
        {noSpaces, QString(u'x').repeated(72) + u"…"_qs},
        {emoji, emoji},
        {emoji + u"!"_qs, emoji + u"…"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MemoryLine::shorten(c.input), c.expected) << c.input.toStdString();
}

// Days are rounded down: 47 hours give 1, although the date is two days back, and 49 hours give 2.
// An invalid date gives nullopt, since 0 already means less than a day.
TEST_F(MemoryLineTest, DaysAgoCountsWholeElapsedDays)
{
    const QDateTime now = local(2025, 6, 10, 11);
    EXPECT_EQ(MemoryLine::daysAgo(now.addSecs(-47 * 3600), now), 1);
    EXPECT_EQ(MemoryLine::daysAgo(now.addSecs(-49 * 3600), now), 2);
    EXPECT_EQ(MemoryLine::daysAgo(local(2025, 5, 31, 10), now), 10);
    EXPECT_EQ(MemoryLine::daysAgo(local(2025, 6, 10, 9), now), 0);
    // Across the clock change a day is a calendar day, not 24 hours.
    EXPECT_EQ(MemoryLine::daysAgo(local(2025, 3, 29, 12), local(2025, 3, 30, 12)), 1);
    EXPECT_EQ(MemoryLine::daysAgo(QDateTime(), now), std::nullopt);
}

} // namespace
