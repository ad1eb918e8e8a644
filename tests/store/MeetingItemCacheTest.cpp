#include "Core/store/MeetingItemCache.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A row made from its meeting's fields, as actions and decisions are.
struct Row {
    QString key;
    QString title;
    QDateTime date;
    std::optional<QString> folderName;

    [[nodiscard]] QString id() const { return key; }

    friend bool operator==(const Row &, const Row &) = default;
};

// Stamps and parses in memory: what a rebuild reads again is what it parses.
class MeetingItemCacheTest : public ::testing::Test
{
protected:
    MeetingItemCacheTest()
        : m_cache([this](const Meeting &meeting) {
            m_parsed.fetch_add(1);
            return QList<Row>{{meeting.id + QStringLiteral("|0"), meeting.title, meeting.date, meeting.folderName}};
        })
    {
    }

    int rebuild()
    {
        m_parsed = 0;
        m_cache.rebuild(m_meetings, [this](const Meeting &meeting) { return m_stamps.value(meeting.id); });
        return m_parsed.load();
    }

    static Meeting meeting(const QString &id)
    {
        Meeting m;
        m.id = id;
        m.folder = QStringLiteral("/library/") + id;
        m.title = id;
        m.date = QDateTime(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
        return m;
    }

    static MeetingFolder::NoteStamps stamps(qint64 mtimeNs)
    {
        // Old enough to be trusted as unchanged.
        return {FileStamp{true, 10, mtimeNs, 7}, FileStamp{}};
    }

    const Row &rowOf(const QString &id) { return m_cache.itemsOf(id).front(); }

    std::atomic<int> m_parsed = 0;
    QList<Meeting> m_meetings{meeting(QStringLiteral("a")), meeting(QStringLiteral("b"))};
    QHash<QString, MeetingFolder::NoteStamps> m_stamps{{QStringLiteral("a"), stamps(1'000'000'000)},
        {QStringLiteral("b"), stamps(1'000'000'000)}};
    MeetingItemCache<Row> m_cache;
};

// The cache tells a meeting's fields and notes by digests: each change of what its rows are made
// of reads the meeting again, and nothing else does.
TEST_F(MeetingItemCacheTest, EveryChangeOfTheFieldsOrNotesItsRowsComeFromReadsTheMeetingAgain)
{
    ASSERT_EQ(rebuild(), 2);
    EXPECT_EQ(rebuild(), 0);
    m_meetings[0].duration = 12.5; // not a field the rows are made of
    m_meetings[0].publishedURL = QStringLiteral("https://example.org/n");
    EXPECT_EQ(rebuild(), 0);

    const auto changes = [this](const std::function<void(Meeting &, MeetingFolder::NoteStamps &)> &edit) {
        edit(m_meetings[0], m_stamps[QStringLiteral("a")]);
        const int parsed = rebuild();
        EXPECT_EQ(rowOf(QStringLiteral("a")),
            (Row{QStringLiteral("a|0"), m_meetings[0].title, m_meetings[0].date, m_meetings[0].folderName}));
        return parsed;
    };
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.title = QStringLiteral("Budget"); }), 1);
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.folder = QStringLiteral("/other/a"); }), 1);
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.date = m.date.addSecs(60); }), 1);
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.date = m.date.addMSecs(1); }), 1);
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.date = QDateTime(); }), 1);
    EXPECT_EQ(changes([](auto &, MeetingFolder::NoteStamps &s) { s.notes.mtimeNs += 1; }), 1);
    EXPECT_EQ(changes([](auto &, MeetingFolder::NoteStamps &s) { s.notes.size += 1; }), 1);
    EXPECT_EQ(changes([](auto &, MeetingFolder::NoteStamps &s) { s.myNotes = FileStamp{true, 0, 5, 9}; }), 1);
    EXPECT_EQ(changes([](auto &, MeetingFolder::NoteStamps &s) { s.myNotes.exists = false; }), 1);
    // The project alone: the rows take it where they stand, without a read.
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.folderName = QStringLiteral("Clienti"); }), 0);
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.folderName = QString(); }), 0);
    EXPECT_EQ(changes([](Meeting &m, auto &) { m.folderName.reset(); }), 0);
    EXPECT_EQ(rebuild(), 0);
    EXPECT_EQ(rowOf(QStringLiteral("b")), (Row{QStringLiteral("b|0"), QStringLiteral("b"), m_meetings[1].date, {}}));
}

// A project renamed in place: the meeting then listed under it is not read again.
TEST_F(MeetingItemCacheTest, ARespelledProjectIsTheMeetingsOwnAtTheNextRebuild)
{
    m_meetings[0].folderName = QStringLiteral("Alpha");
    ASSERT_EQ(rebuild(), 2);
    const RowChanges changes = m_cache.respell({{QStringLiteral("a"), QStringLiteral("Beta")}});
    EXPECT_EQ(changes.changed, QStringList{QStringLiteral("a|0")});
    EXPECT_EQ(rowOf(QStringLiteral("a")).folderName, QStringLiteral("Beta"));
    m_meetings[0].folderName = QStringLiteral("Beta");
    EXPECT_EQ(rebuild(), 0);
    m_meetings[0].folderName = QStringLiteral("Alpha");
    EXPECT_EQ(rebuild(), 0); // respelled back without a read
    EXPECT_EQ(rowOf(QStringLiteral("a")).folderName, QStringLiteral("Alpha"));
}

} // namespace
