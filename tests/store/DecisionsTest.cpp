/*
 * Writes meeting folders to disk, loads them through MeetingStore and checks which lines of
 * notes.md become decisions. Two calls are needed in order: reload() reads the meetings, then
 * reloadDecisions() scans their notes and publishes the list. Until the second call the decisions
 * stay as they were. Line numbers count from zero, and an id joins the meeting's id and that
 * number.
 */
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "tests/store/StoreFixture.h"

namespace {

class DecisionsTest : public StoreTest
{
protected:
    QList<DecisionItem> decisionsOf(const QByteArray &notes)
    {
        // Clears what the previous case wrote, so that a loop over several notes starts from an
        // empty folder.
        QDir(folder(m_id)).removeRecursively();
        meeting(m_id, {{u"notes.md"_qs, notes}});
        MeetingStore store;
        store.reload();
        store.reloadDecisions();
        return store.decisions();
    }
    static QStringList texts(const QList<DecisionItem> &decisions)
    {
        QStringList out;
        for (const DecisionItem &d : decisions)
            out.append(d.text);
        return out;
    }
    static QStringList ids(const QList<DecisionItem> &decisions)
    {
        QStringList out;
        for (const DecisionItem &d : decisions)
            out.append(d.id());
        return out;
    }

    const QString m_id = u"2025-03-14_10-00-00"_qs;
};

TEST_F(DecisionsTest, HeadingsOpenASectionWhenTheirFoldedTextBeginsWithDecision)
{
    // Folding drops case and accents: Décisions becomes decisions, which begins with decision. The
    // words after it are free, but a word before it, as in Le decisioni, keeps the section shut.
    // Blanks around the marks, or the lack of one after them, make no difference.
    const struct {
        const char *heading;
        bool opens;
    } cases[] = {
        {"## Decisioni", true},
        {"## Decisioni prese", true},
        {"### DECISIONI", true},
        {"#Decisioni", true},
        {"## Décisions", true},
        {"  ##\t Decisions  ", true},
        {"###### decisione finale", true},
        {"## Le decisioni", false},
        {"## Azioni", false},
        {"## Prossime decisioni", false},
        {"Decisioni", false}, // not a heading
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading);
        const QList<DecisionItem> found = decisionsOf(QByteArray("# Titolo\n") + c.heading + "\n- Budget approvato\n");
        EXPECT_EQ(texts(found), c.opens ? QStringList{u"Budget approvato"_qs} : QStringList());
    }
}

TEST_F(DecisionsTest, OnlyPlainBulletsOfTheSectionAreDecisions)
{
    const QByteArray notes = "- Sopra il primo titolo\n" // 0
                             "# Riunione\n" // 1
                             "- Sotto il titolo\n" // 2
                             "## Decisioni prese\n" // 3
                             "- Budget **approvato**\n" // 4
                             "  - Fornitore scelto\n" // 5
                             "- [ ] Inviare il file\n" // 6
                             "- [x] Fatto\n" // 7
                             "- [Verbale](https://example.com/v)\n" // 8
                             "\n" // 9
                             "Un paragrafo in mezzo\n" // 10
                             "* Data confermata\n" // 11
                             "- **\n" // 12
                             "1. Numerato\n" // 13
                             "-Senza spazio\n" // 14
                             "- Dopo i salti\n" // 15
                             "## Azioni\n" // 16
                             "- Non una decisione\n" // 17
                             "## Decisioni\n" // 18
                             "\t* Di nuovo aperta"; // 19
    const QList<DecisionItem> found = decisionsOf(notes);
    EXPECT_EQ(texts(found),
        QStringList({u"Budget approvato"_qs,
            u"Fornitore scelto"_qs,
            u"Data confermata"_qs,
            u"Dopo i salti"_qs,
            u"Di nuovo aperta"_qs}));
    QList<int> lines;
    for (const DecisionItem &d : found)
        lines.append(d.line);
    EXPECT_EQ(lines, QList<int>({4, 5, 11, 15, 19}));
}

TEST_F(DecisionsTest, ItemsCarryTheirMeetingAndSortNewestFirstStably)
{
    QByteArray eighteen;
    // Sixteen filler lines take numbers 0 to 15, the heading is 16 and the bullet 17, which is the
    // eighteenth line when counted from one.
    for (int i = 0; i < 16; ++i)
        eighteen += "riga\n";
    eighteen += "## Decisioni\n- Alla riga diciotto\n";
    meeting(u"2025-03-14_10-00-00"_qs,
        {{u"notes.md"_qs, eighteen},
            {u"meta.json"_qs, MetaFile::bytes(QJsonObject{{u"folder"_qs, u"Alpha"_qs}, {u"title"_qs, u"Marzo"_qs}})}});
    // Same moment as the March meeting through the override: the store's order decides.
    meeting(u"2024-01-01_09-00-00"_qs,
        {{u"notes.md"_qs, "## Decisioni\n- Prima\n- Seconda\n"},
            {u"meta.json"_qs,
                MetaFile::bytes(QJsonObject{{u"dateOverride"_qs,
                    double(QDateTime::fromString(u"2025-03-14T10:00:00"_qs, Qt::ISODate).toSecsSinceEpoch())}})}});
    // The personal bullet in mynotes.md must not show up, either beside notes.md or alone as in
    // the next meeting.
    meeting(u"2025-05-01_10-00-00"_qs,
        {{u"notes.md"_qs, "## Decisioni\n- Maggio\n"}, {u"mynotes.md"_qs, "## Decisioni\n- Personale\n"}});
    meeting(u"2025-06-01_10-00-00"_qs, {{u"mynotes.md"_qs, "## Decisioni\n- Solo personale\n"}});
    // The byte 0xff is never valid in UTF-8, so this note yields nothing at all, not even its
    // readable part.
    meeting(u"2025-07-01_10-00-00"_qs, {{u"notes.md"_qs, "## Decisioni\n- Non UTF-8 \xff\n"}});
    meeting(u"2025-02-01_10-00-00"_qs, {{u"notes.md"_qs, "# Niente\n\nSolo testo.\n"}});

    MeetingStore store;
    int changes = 0;
    QObject::connect(&store, &MeetingStore::decisionsChanged, [&] { ++changes; });
    store.reload();
    EXPECT_TRUE(store.decisions().isEmpty()) << "the library reload leaves decisions alone";

    store.reloadDecisions();
    EXPECT_EQ(changes, 1);
    const QList<DecisionItem> found = store.decisions();
    // The test does not fix how the store orders two meetings of equal date; it reads that order
    // from meetings() and builds the expected list from it.
    const bool marchListedFirst = store.meetings().indexOf(*find(store, u"2025-03-14_10-00-00"_qs))
        < store.meetings().indexOf(*find(store, u"2024-01-01_09-00-00"_qs));
    const QStringList sameDate = marchListedFirst ? QStringList({u"Alla riga diciotto"_qs, u"Prima"_qs, u"Seconda"_qs})
                                                  : QStringList({u"Prima"_qs, u"Seconda"_qs, u"Alla riga diciotto"_qs});
    ASSERT_EQ(texts(found), QStringList{u"Maggio"_qs} + sameDate) << "equal dates keep the meeting list's order";
    // Maggio is at 0. March follows at 1, or at 3 when Prima and Seconda come before it.
    const DecisionItem &march = found[marchListedFirst ? 1 : 3];
    EXPECT_EQ(march.id(), u"2025-03-14_10-00-00|17");
    EXPECT_EQ(march.line, 17);
    EXPECT_EQ(march.meetingID, u"2025-03-14_10-00-00");
    EXPECT_EQ(march.meetingTitle, u"Marzo");
    EXPECT_EQ(march.folderName, u"Alpha"_qs);
    EXPECT_EQ(march.meetingDate, QDateTime::fromString(u"2025-03-14T10:00:00"_qs, Qt::ISODate));
    EXPECT_EQ(found[0].folderName, std::nullopt);
    EXPECT_EQ(ids(found).mid(marchListedFirst ? 2 : 1, 2),
        QStringList({u"2024-01-01_09-00-00|1"_qs, u"2024-01-01_09-00-00|2"_qs}));

    // A changed title gives different values under the same ids.
    writeFile(folder(u"2025-03-14_10-00-00/meta.json"_qs), MetaFile::bytes(QJsonObject{{u"title"_qs, u"Nuovo"_qs}}));
    // The rewritten meta.json has no folder either, so title and project both change while meeting
    // id and line, and with them the ids, stay. The count moves by one for the two calls together,
    // so reload() does not announce decisions.
    store.reload();
    store.reloadDecisions();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ids(store.decisions()), ids(found));
    EXPECT_NE(store.decisions(), found);
    const qsizetype at = marchListedFirst ? 1 : 3;
    EXPECT_NE(qHash(store.decisions()[at]), qHash(found[at]));
    const QList<DecisionItem> decisionsBefore = store.decisions();
    store.reloadDecisions();
    EXPECT_EQ(changes, 3) << "every rebuild is published once, also one that finds the same list";
    EXPECT_EQ(store.decisions(), decisionsBefore);
}

} // namespace
