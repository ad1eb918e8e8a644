#include "Core/files/RelatedTitles.h"
#include "Core/files/RelatedMeetings.h"

#include "tests/support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QSet<QString> set(std::initializer_list<const char16_t *> items)
{
    QSet<QString> result;
    for (const char16_t *item : items)
        result.insert(QString::fromUtf16(item));
    return result;
}

struct ScoreCase {
    const char16_t *a;
    const char16_t *b;
    QStringList projects;
    std::optional<RelatedTitles::Score> expected;
};

void PrintTo(const ScoreCase &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.a).toStdString() << " / " << QString::fromUtf16(c.b).toStdString();
}

class RelatedTitlesScore : public ::testing::TestWithParam<ScoreCase>
{
};

TEST_P(RelatedTitlesScore, scoresBothWays)
{
    const ScoreCase &c = GetParam();
    const QSet<QString> words = RelatedTitles::projectWords(c.projects);
    const QString a = QString::fromUtf16(c.a);
    const QString b = QString::fromUtf16(c.b);
    EXPECT_EQ(RelatedTitles::score(a, b, words), c.expected) << a.toStdString() << " / " << b.toStdString();
    EXPECT_EQ(RelatedTitles::score(b, a, words), c.expected) << "reversed";
}

INSTANTIATE_TEST_SUITE_P(Titles,
    RelatedTitlesScore,
    ::testing::Values(
        // one shared ordinary word is not enough
        ScoreCase{u"Call settimanale", u"Riunione settimanale", {}, std::nullopt},
        // team, vendite, teamvendite; settimanaleteam only in the first
        ScoreCase{u"Call settimanale team vendite", u"Riunione team vendite", {}, RelatedTitles::Score{0, 3}},
        // a capitalised later word of a title not in title case
        ScoreCase{u"Demo con Acme", u"Follow-up con Acme", {}, RelatedTitles::Score{1, 1}},
        // a first word is strong only through the projects
        ScoreCase{u"Acme kickoff", u"Acme review", {}, std::nullopt},
        ScoreCase{u"Acme kickoff", u"Acme review", {QStringLiteral("Acme")}, RelatedTitles::Score{1, 1}},
        // an acronym is strong even as the first word
        ScoreCase{u"Revisione KPI", u"KPI Q4", {}, RelatedTitles::Score{1, 1}},
        // stopwords and short words give no token
        ScoreCase{u"Call con il", u"Call con il", {}, std::nullopt},
        ScoreCase{u"Call con noi", u"Call con noi", {}, std::nullopt},
        ScoreCase{u"Riunione con il CdA", u"CdA", {}, RelatedTitles::Score{1, 1}},
        // case never matters for matching
        ScoreCase{u"BUDGET Marketing", u"budget marketing", {}, RelatedTitles::Score{2, 3}},
        // accented words stay whole
        ScoreCase{u"Perché la qualità", u"qualità perché", {}, RelatedTitles::Score{0, 2}},
        ScoreCase{u"Sprint planning", u"Retro", {}, std::nullopt}));

TEST(RelatedTitles, tokensAndStrongWords)
{
    EXPECT_EQ(RelatedTitles::tokens(QStringLiteral("Call settimanale team vendite")),
        set({u"settimanale", u"team", u"vendite", u"settimanaleteam", u"teamvendite"}));
    EXPECT_EQ(RelatedTitles::tokens(QStringLiteral("Riunione con il CdA")), set({u"cda"}));
    EXPECT_TRUE(RelatedTitles::tokens(QStringLiteral("Call con il")).isEmpty());
    // characters, not code units: "la" with a combining grave accent is two characters long
    EXPECT_EQ(RelatedTitles::tokens(QString::fromUtf16(u"Piano la\u0300 e\u0301te\u0301")),
        set({u"piano", u"e\u0301te\u0301"}));
    EXPECT_EQ(RelatedTitles::strong(QStringLiteral("Revisione budget con Didar Rossi")),
        set({u"didar", u"rossi", u"didarrossi"}));
    EXPECT_EQ(RelatedTitles::strong(QStringLiteral("Revisione Budget Con Didar Rossi")), set({}));
    EXPECT_EQ(RelatedTitles::strong(QStringLiteral("Kickoff KPI")), set({u"kpi", u"kickoffkpi"}));
    // CdA and DeMarchi hold two capitals; Q3 and Roma do not
    EXPECT_EQ(RelatedTitles::strong(QStringLiteral("DeMarchi Roma Q3")), set({u"demarchi", u"demarchiroma"}));
    EXPECT_EQ(RelatedTitles::words(QStringLiteral("Follow-up: Q4/2025 — ok")),
        QStringList({QStringLiteral("Follow"),
            QStringLiteral("up"),
            QStringLiteral("Q4"),
            QStringLiteral("2025"),
            QStringLiteral("ok")}));
    EXPECT_EQ(RelatedTitles::projectWords({QStringLiteral("Progetto per Acme"), QStringLiteral("AI")}),
        set({u"progetto", u"acme", u"ai"}));
    EXPECT_EQ(RelatedTitles::stopwords().size(), 52);
}

TEST(RelatedTitles, scoresOrderStrongThenTotal)
{
    using S = RelatedTitles::Score;
    EXPECT_GT((S{2, 2}), (S{1, 5}));
    EXPECT_GT((S{1, 5}), (S{1, 3}));
    EXPECT_GT((S{1, 3}), (S{0, 4}));
    EXPECT_EQ((S{1, 3}), (S{1, 3}));
}

class RelatedMeetingsTest : public NorvaneTest
{
protected:
    MeetingRef meeting(const QString &id,
        const QString &title,
        int day,
        const QMap<QString, QByteArray> &files,
        const QString &eventId = {})
    {
        MeetingRef ref;
        ref.id = id;
        ref.title = title;
        ref.date = QDateTime(QDate(2025, 3, day), QTime(10, 0));
        ref.folder = makeMeetingFolder(tempPath(QStringLiteral("root")), id, files);
        ref.eventId = eventId;
        return ref;
    }

    static QStringList ids(const QList<qsizetype> &positions, const QList<MeetingRef> &meetings)
    {
        QStringList result;
        for (qsizetype p : positions)
            result.append(meetings[p].id);
        return result;
    }
};

TEST_F(RelatedMeetingsTest, selectsSortsAndCuts)
{
    const QMap<QString, QByteArray> note{{QStringLiteral("notes.md"), "nota"}};
    const QList<MeetingRef> meetings = {
        meeting(QStringLiteral("m6"), QStringLiteral("Demo Acme vendite"), 9, {}), // audio only
        meeting(QStringLiteral("m5"), QStringLiteral("Demo con Acme"), 8, note, QStringLiteral("ev1")),
        meeting(QStringLiteral("m4"), QStringLiteral("Budget con Acme"), 7, {{QStringLiteral("transcript.txt"), "t"}}),
        meeting(QStringLiteral("m3"), QStringLiteral("Demo con Acme"), 6, {}), // nothing to recall
        meeting(QStringLiteral("m2"), QStringLiteral("Revisione vendite Acme"), 5, note),
        meeting(QStringLiteral("m1"), QStringLiteral("Pranzo"), 4, note),
        meeting(QStringLiteral("m0"), QStringLiteral("Demo con Acme"), 3, {{QStringLiteral("notes.md"), ""}}),
    };
    const auto hasAudio = [](const QString &folder) { return folder.endsWith(u"/m6"); };

    RelatedMeetings::Query query;
    query.title = QStringLiteral("Demo vendite con Acme");
    query.limit = 10;
    // m6 shares three tokens (1, 3); m5 and m2 score (1, 2) and come newest first; m4 (1, 1).
    // m3 and m0 have neither audio nor text; m1 shares nothing.
    const QList<qsizetype> all = RelatedMeetings::select(query, meetings, {}, hasAudio);
    EXPECT_EQ(ids(all, meetings),
        QStringList({QStringLiteral("m6"), QStringLiteral("m5"), QStringLiteral("m2"), QStringLiteral("m4")}));

    // a meeting with nothing to recall takes no place within the limit: m3 ranks between m5 and m2
    query.limit = 3;
    EXPECT_EQ(ids(RelatedMeetings::select(query, meetings, {}, hasAudio), meetings),
        QStringList({QStringLiteral("m6"), QStringLiteral("m5"), QStringLiteral("m2")}));
    query.limit = 10;

    // an empty event id to exclude is no event: the meetings without one stay in
    query.excludingEventId = QString();
    EXPECT_EQ(ids(RelatedMeetings::select(query, meetings, {}, hasAudio), meetings), ids(all, meetings));

    query.excludingEventId = QStringLiteral("ev1");
    query.excludingMeetingId = QStringLiteral("m2");
    query.limit = 1;
    EXPECT_EQ(ids(RelatedMeetings::select(query, meetings, {}, hasAudio), meetings),
        QStringList({QStringLiteral("m6")}));

    query.title = QStringLiteral("Call con il");
    EXPECT_TRUE(RelatedMeetings::select(query, meetings, {}, hasAudio).isEmpty());
}

} // namespace
