/*
 * Checks how a meeting becomes a search item, how items reach the backend set with
 * SpotlightIndex::setBackend, and how SearchIndexLocal stores them. The first tests build an item
 * or its text from files in temporary folders. A recording backend then shows which requests a
 * reindex makes and in what order, and the local index is put behind the same static interface.
 * The later tests drive SearchIndexLocal directly. The backend is shared static state, so a test
 * sets it before indexing and the fixture clears it afterwards.
 */
#include "Core/files/SpotlightIndex.h"

#include "Core/files/SearchIndexBackend.h"
#include "platform/search/SearchIndexLocal.h"

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Records the requests and answers them as told.
class RecordingBackend : public SearchIndexBackend
{
public:
    // Calls back before returning, so the caller learns the outcome held in deleteSucceeds while
    // it is still inside this call.
    void deleteDomain(const QString &domain, std::function<void(bool)> done) override
    {
        calls.append(QStringLiteral("delete ") + domain);
        done(deleteSucceeds);
    }
    void indexItems(const QList<SearchItem> &items, std::function<void(bool)> done) override
    {
        // The log holds only the number of items, as in "index 2"; the items themselves pile up in
        // indexed across calls.
        calls.append(QStringLiteral("index %1").arg(items.size()));
        indexed += items;
        done(true);
    }

    // Set to false to see what follows a failed deletion; indexing reports success either way.
    bool deleteSucceeds = true;
    QStringList calls;
    QList<SearchItem> indexed;
};

class SpotlightIndexTest : public NorvaneTest
{
protected:
    void TearDown() override
    {
        // The backends are locals of the test bodies and are already destroyed here, so the static
        // pointer must not outlast the test.
        SpotlightIndex::setBackend(nullptr);
        NorvaneTest::TearDown();
    }

    // The map goes from file name to contents, and an empty one stands for a meeting without
    // notes. Different ids keep the folders of one test apart under the common root.
    QString folder(const QString &id, const QMap<QString, QByteArray> &files)
    {
        return makeMeetingFolder(tempPath(QStringLiteral("root")), id, files);
    }
};

TEST_F(SpotlightIndexTest, buildsTheItemOfAMeeting)
{
    // With an empty title the item falls back to "Nota Norvane", while its description comes from
    // notes.md.
    const SearchItem item = SpotlightIndex::searchableItem(QStringLiteral("2025-03-03_10-00-00"),
        {},
        folder(QStringLiteral("a"), {{QStringLiteral("notes.md"), "\n# Nota"}}));
    EXPECT_EQ(item.uniqueIdentifier, QStringLiteral("2025-03-03_10-00-00"));
    EXPECT_EQ(item.domainIdentifier, QStringLiteral("norvane.notes"));
    EXPECT_EQ(item.contentType, QStringLiteral("public.plain-text"));
    EXPECT_EQ(item.title, QStringLiteral("Nota Norvane"));
    EXPECT_EQ(item.description, QStringLiteral("\n# Nota")); // as it stands, not trimmed
    // A given title is kept, and an empty folder path still yields an item.
    EXPECT_EQ(SpotlightIndex::searchableItem(QStringLiteral("x"), QStringLiteral("Kickoff"), {}).title,
        QStringLiteral("Kickoff"));
}

TEST_F(SpotlightIndexTest, snippetTakesTheFirstFileWithText)
{
    // Spaces, tabs and line breaks alone do not count as text, so notes.md is passed over and
    // mynotes.md wins, ahead of the transcript.
    const QByteArray blank = " \n\n\t\n";
    EXPECT_EQ(SpotlightIndex::snippet(folder(QStringLiteral("a"),
                  {{QStringLiteral("notes.md"), blank},
                      {QStringLiteral("mynotes.md"), "mie"},
                      {QStringLiteral("transcript.txt"), "tr"}})),
        QStringLiteral("mie"));
    // The bytes FF and FE never occur in UTF-8, so notes.md gives no text here and the transcript
    // is used.
    EXPECT_EQ(SpotlightIndex::snippet(folder(QStringLiteral("b"),
                  {{QStringLiteral("notes.md"), "\xff\xfe"}, {QStringLiteral("transcript.txt"), "trascrizione"}})),
        QStringLiteral("trascrizione"));
    // With no file left to fall back on the result is empty, and a folder that does not exist
    // gives the same rather than an error.
    EXPECT_EQ(SpotlightIndex::snippet(folder(QStringLiteral("c"), {{QStringLiteral("notes.md"), blank}})), QString());
    EXPECT_EQ(SpotlightIndex::snippet(tempPath(QStringLiteral("nowhere"))), QString());

    // Each repetition is three characters to a reader but six UTF-16 units: one for è, four for
    // the thumb with its skin tone, one for the space. Cutting at 300 units would stop after 50
    // repetitions; the expected 600 units show that whole characters are counted and no emoji is
    // split.
    QByteArray longNote;
    for (int i = 0; i < 2'000; ++i)
        longNote += "è👍🏽 ";
    const QString snippet
        = SpotlightIndex::snippet(folder(QStringLiteral("d"), {{QStringLiteral("notes.md"), longNote}}));
    EXPECT_EQ(snippet, QString::fromUtf8(longNote).left(100 * 6)); // 300 characters: 100 × (è, 👍🏽, space)
}

TEST_F(SpotlightIndexTest, reindexAllReplacesTheDomainLater)
{
    RecordingBackend backend;
    SpotlightIndex::setBackend(&backend);
    // The second meeting has neither title nor files, so it must still be indexed, under the
    // fallback title.
    const QList<MeetingRef> meetings = {
        {QStringLiteral("m1"),
            QStringLiteral("Uno"),
            {},
            folder(QStringLiteral("m1"), {{QStringLiteral("notes.md"), "n1"}}),
            {}},
        {QStringLiteral("m2"), QString(), {}, folder(QStringLiteral("m2"), {}), {}},
    };
    SpotlightIndex::reindexAll(meetings);
    EXPECT_TRUE(backend.calls.isEmpty()); // returns before the replacement runs
    // The replacement needs the event loop to turn, so the test waits for both requests before it
    // looks at their order.
    ASSERT_TRUE(waitUntil([&] { return backend.calls.size() == 2; }));
    // The deletion comes first, and both meetings arrive in a single request.
    EXPECT_EQ(backend.calls, QStringList({QStringLiteral("delete norvane.notes"), QStringLiteral("index 2")}));
    EXPECT_EQ(backend.indexed[0].description, QStringLiteral("n1"));
    EXPECT_EQ(backend.indexed[1].title, QStringLiteral("Nota Norvane"));

    // a failed deletion adds nothing
    backend.calls.clear();
    backend.deleteSucceeds = false;
    SpotlightIndex::reindexAll(meetings);
    ASSERT_TRUE(waitUntil([&] { return !backend.calls.isEmpty(); }));
    // The wait ends at the deletion; one more turn of the event loop gives a wrongly queued index
    // request the chance to show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.calls, QStringList({QStringLiteral("delete norvane.notes")}));
}

TEST_F(SpotlightIndexTest, localIndexKeepsOneItemPerMeeting)
{
    SearchIndexLocal local;
    SpotlightIndex::setBackend(&local);
    const QString f = folder(QStringLiteral("m1"), {{QStringLiteral("notes.md"), "prima"}});
    SpotlightIndex::index(QStringLiteral("m1"), QStringLiteral("Uno"), f);
    // Same folder, new contents: the second call must read the file again and replace the item of
    // m1 instead of adding another.
    writeFile(f + QStringLiteral("/notes.md"), "dopo");
    SpotlightIndex::index(QStringLiteral("m1"), QStringLiteral("Uno bis"), f);
    // This shares its folder with m1 and still counts as a separate item, because the identifier
    // alone decides.
    SpotlightIndex::index(QStringLiteral("m2"), QStringLiteral("Due"), f);
    ASSERT_EQ(local.items().size(), 2);
    EXPECT_EQ(local.item(QStringLiteral("m1"))->title, QStringLiteral("Uno bis"));
    EXPECT_EQ(local.item(QStringLiteral("m1"))->description, QStringLiteral("dopo"));

    // Goes straight to the local index to plant an item of a foreign domain; the empty callback
    // means nobody waits for the result.
    local.indexItems({SearchItem{QStringLiteral("other"), QStringLiteral("other.domain"), {}, {}, {}}}, {});
    SpotlightIndex::reindexAll({{QStringLiteral("m3"), QStringLiteral("Tre"), {}, f, {}}});
    // Deletion precedes indexing, so once m3 is there the old items of the domain must be gone and
    // the checks below can follow at once.
    ASSERT_TRUE(waitUntil([&] { return local.item(QStringLiteral("m3")).has_value(); }));
    EXPECT_FALSE(local.item(QStringLiteral("m1")));
    EXPECT_TRUE(local.item(QStringLiteral("other"))); // other domains are left alone
}

// A library's worth of items, then every one again: each is kept once, in the order first
// added, with its last text. A search of the kept items per item takes ten seconds and more;
// the bound is generous for a slow build.
TEST_F(SpotlightIndexTest, localIndexTakesALargeLibraryInLinearTime)
{
    constexpr int count = 50'000;
    const auto itemNumber = [](int i, const QString &text) {
        // The number is padded to six digits, so 4242 becomes 004242 and the identifiers all have
        // the same length.
        return SearchItem{QStringLiteral("2025-03-03_10-00-%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("norvane.notes"),
            QStringLiteral("public.plain-text"),
            QStringLiteral("Riunione %1").arg(i),
            text};
    };
    QList<SearchItem> first;
    QList<SearchItem> again;
    for (int i = 0; i < count; ++i) {
        first.append(itemNumber(i, QStringLiteral("prima")));
        // Runs backwards, from 49999 down to 0, so an index that moved a replaced item to the end
        // would come out reversed and fail the order check.
        again.append(itemNumber(count - 1 - i, QStringLiteral("dopo")));
    }
    SearchIndexLocal local;
    QElapsedTimer timer;
    // Only the two indexing calls are timed, 100,000 items in all; building the lists and checking
    // the result stay outside.
    timer.start();
    local.indexItems(first, {});
    local.indexItems(again, {});
    const qint64 elapsed = timer.elapsed();

    const QList<SearchItem> kept = local.items();
    ASSERT_EQ(kept.size(), count);
    for (int i = 0; i < count; ++i) {
        // Stops at the first mismatch instead of printing up to 50,000 failures.
        ASSERT_EQ(kept.at(i), itemNumber(i, QStringLiteral("dopo"))) << i;
    }
    EXPECT_EQ(local.item(QStringLiteral("2025-03-03_10-00-004242"))->title, QStringLiteral("Riunione 4242"));
    EXPECT_LT(elapsed, 5000) << elapsed << " ms";

    // A domain deleted takes its items, and the others keep their places.
    local.indexItems({SearchItem{QStringLiteral("other"), QStringLiteral("other.domain"), {}, {}, {}}}, {});
    local.deleteDomain(QStringLiteral("norvane.notes"), {});
    ASSERT_EQ(local.items().size(), 1);
    EXPECT_TRUE(local.item(QStringLiteral("other")));
    EXPECT_FALSE(local.item(QStringLiteral("2025-03-03_10-00-000000")));
    // An identifier that was deleted with its domain can be added again and found, next to the
    // foreign item that stayed.
    local.indexItems({itemNumber(7, QStringLiteral("ancora"))}, {});
    EXPECT_EQ(local.item(itemNumber(7, {}).uniqueIdentifier)->description, QStringLiteral("ancora"));
    EXPECT_EQ(local.items().size(), 2);
}

// The index keeps its descriptions in a compact form: each comes back exactly as it was given,
// whatever it holds, a text that is not well-formed included.
TEST_F(SpotlightIndexTest, localIndexGivesBackEveryDescriptionAsGiven)
{
    // Besides null and empty texts there are surrogate pairs, direction marks, a CRLF and a
    // no-break space. The last two hold half a surrogate pair, which UTF-8 cannot express, so a
    // plain conversion there and back would change them.
    const QList<QString> descriptions = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("perché così"),
        QStringLiteral("Riunione \U0001F44D\U0001F3FD con \u2068Marco\u2069\r\n\u00A0fine"),
        QString(QChar(0xD800)) + QStringLiteral(" mezza coppia"),
        QStringLiteral("fine") + QChar(0xDC00),
    };
    SearchIndexLocal local;
    QList<SearchItem> items;
    for (qsizetype i = 0; i < descriptions.size(); ++i)
        items.append(SearchItem{QString::number(i),
            QStringLiteral("norvane.notes"),
            QStringLiteral("public.plain-text"),
            QStringLiteral("Titolo"),
            descriptions[i]});
    local.indexItems(items, {});
    const QList<SearchItem> kept = local.items();
    ASSERT_EQ(kept.size(), descriptions.size());
    for (qsizetype i = 0; i < descriptions.size(); ++i) {
        // Qt treats a null and an empty string as equal, so this does not tell the first two
        // descriptions apart.
        EXPECT_EQ(kept[i], items[i]) << i;
        EXPECT_EQ(kept[i].description.size(), descriptions[i].size()) << i;
        EXPECT_EQ(local.item(QString::number(i))->description, descriptions[i]) << i;
    }
}

// Items replaced one at a time, many times over, and in batches between: each keeps its last
// title and description and its first place, titles that are not well-formed included.
TEST_F(SpotlightIndexTest, localIndexKeepsTheLastTextsThroughReplacements)
{
    constexpr int count = 200;
    const auto itemNumber = [](int i, int round) {
        // Items 7, 57, 107 and 157 get a title with a lone surrogate, the rest an ordinary one.
        const QString title
            = i % 50 == 7 ? QStringLiteral("Titolo") + QChar(0xD800) : QStringLiteral("Riunione %1").arg(i);
        return SearchItem{QString::number(i),
            QStringLiteral("norvane.notes"),
            QStringLiteral("public.plain-text"),
            title + QStringLiteral(" · %1").arg(round),
            QStringLiteral("giro %1 perché %2 ").arg(round).arg(i).repeated(20)};
    };
    SearchIndexLocal local;
    // Mirrors what the index should hold: an item is changed here in place whenever it is sent
    // again, so the order never moves.
    QList<SearchItem> expected;
    for (int i = 0; i < count; ++i)
        expected.append(itemNumber(i, 0));
    local.indexItems(expected, {});
    for (int round = 1; round <= 6; ++round) {
        // Rounds 3 and 6 send one batch, the other rounds send items singly, so both ways of
        // replacing act on what the other left.
        if (round % 3 == 0) {
            QList<SearchItem> batch;
            // Takes the odd numbers from 199 down to 1, a hundred items in reverse order.
            for (int i = count - 1; i >= 0; i -= 2) {
                expected[i] = itemNumber(i, round);
                batch.append(expected[i]);
            }
            local.indexItems(batch, {});
        } else {
            // The round is also the step: round 1 replaces 1 to 199, round 4 only 4, 8 and so on
            // up to 196. Item 0 is never replaced and must keep its first text throughout.
            for (int i = round; i < count; i += round) {
                expected[i] = itemNumber(i, round);
                local.indexItems({expected[i]}, {});
            }
        }
        ASSERT_EQ(local.items(), expected) << round;
        // Looks up the untouched first item, one with a malformed title, the middle and the last,
        // since lookup by identifier must agree with the list.
        for (int i : {0, 7, count / 2, count - 1})
            EXPECT_EQ(local.item(QString::number(i)), expected[i]) << round << " " << i;
    }
    // Its own domain deleted, an item added again starts afresh.
    local.deleteDomain(QStringLiteral("norvane.notes"), {});
    EXPECT_TRUE(local.items().isEmpty());
    local.indexItems({itemNumber(3, 9)}, {});
    EXPECT_EQ(local.items(), QList<SearchItem>({itemNumber(3, 9)}));
}

} // namespace
