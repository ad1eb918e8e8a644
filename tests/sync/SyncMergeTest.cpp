/*
 * Checks the merge of single values and of term lists from a base, this computer's side and the
 * other side. Rows of cases go through value() and terms() in parameterised tests, and plain tests
 * add optional values, integers, the sort order and a list of thousands. Each merge gives the
 * merged value and needsUpload, which is expected wherever that value is not already what the
 * other side holds.
 */
#include "Core/sync/SyncMerge.h"

#include <QSet>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Text = std::optional<QString>;

struct ValueCase {
    const char *what;
    // With nullopt there is no base to tell who changed. An empty text is a real base: in the last
    // row mine equals it, so mine is unchanged and "verde" is taken although mine is newer.
    std::optional<QString> base;
    QString mine;
    QString theirs;
    // Decides only when the sides differ and either both left the base or there is none. "only
    // theirs changed" passes true and still expects theirs.
    bool mineIsNewer;
    QString value;
    // True in exactly the rows where the expected value differs from theirs.
    bool needsUpload;
};

class ValueMergeTest : public ::testing::TestWithParam<ValueCase>
{
};

} // namespace

TEST_P(ValueMergeTest, Merges)
{
    const ValueCase &c = GetParam();
    const SyncMerge::Outcome<QString> outcome = SyncMerge::value(c.base, c.mine, c.theirs, c.mineIsNewer);
    EXPECT_EQ(outcome.value, c.value) << c.what;
    EXPECT_EQ(outcome.needsUpload, c.needsUpload) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Texts,
    ValueMergeTest,
    ::testing::Values(ValueCase{"same on both sides, older", u"b"_qs, u"a"_qs, u"a"_qs, false, u"a"_qs, false},
        ValueCase{"same on both sides, newer", u"b"_qs, u"a"_qs, u"a"_qs, true, u"a"_qs, false},
        ValueCase{"no base, theirs newer", std::nullopt, u"x"_qs, u"y"_qs, false, u"y"_qs, false},
        ValueCase{"no base, mine newer", std::nullopt, u"x"_qs, u"y"_qs, true, u"x"_qs, true},
        ValueCase{"only theirs changed", u"b"_qs, u"b"_qs, u"c"_qs, true, u"c"_qs, false},
        ValueCase{"only mine changed", u"b"_qs, u"c"_qs, u"b"_qs, false, u"c"_qs, true},
        ValueCase{"both changed, theirs newer", u"b"_qs, u"c"_qs, u"d"_qs, false, u"d"_qs, false},
        ValueCase{"both changed, mine newer", u"b"_qs, u"c"_qs, u"d"_qs, true, u"c"_qs, true},
        ValueCase{"case counts", u"Clienti"_qs, u"clienti"_qs, u"Clienti"_qs, false, u"clienti"_qs, true},
        ValueCase{"an empty base is a base", QString(), QString(), u"verde"_qs, true, u"verde"_qs, false}));

TEST(ValueMerge, OptionalTextsAndIntegers)
{
    // A base that holds no colour differs from no base at all.
    const std::optional<Text> noColourBase = Text{};
    // The outer optional is set and the inner one empty, so mine equals the base and counts as
    // unchanged: theirs wins even though mine is newer.
    const SyncMerge::Outcome<Text> fromEmptyBase
        = SyncMerge::value<Text>(noColourBase, Text{}, Text{u"verde"_qs}, true);
    EXPECT_EQ(fromEmptyBase.value, Text{u"verde"_qs});
    EXPECT_FALSE(fromEmptyBase.needsUpload);

    // The same two sides with no base: nobody can be shown to have changed, so the newer side
    // wins, and having no colour is a value that must be uploaded.
    const SyncMerge::Outcome<Text> withoutBase = SyncMerge::value<Text>(std::nullopt, Text{}, Text{u"verde"_qs}, true);
    EXPECT_EQ(withoutBase.value, Text{});
    EXPECT_TRUE(withoutBase.needsUpload);

    // Only mine left the base, so "rosso" stays although theirs is newer.
    const SyncMerge::Outcome<Text> keptColour = SyncMerge::value<Text>(noColourBase, Text{u"rosso"_qs}, Text{}, false);
    EXPECT_EQ(keptColour.value, Text{u"rosso"_qs});
    EXPECT_TRUE(keptColour.needsUpload);

    // Mine is still the base's 1, so 3 is taken despite mine being newer.
    const SyncMerge::Outcome<qint64> size = SyncMerge::value<qint64>(qint64(1), 1, 3, true);
    EXPECT_EQ(size.value, 3);
    EXPECT_FALSE(size.needsUpload);
}

namespace {

struct TermsCase {
    const char *what;
    // Without a base, as with an empty one, no term can count as removed and the result is the
    // union.
    std::optional<QStringList> base;
    QStringList mine;
    QStringList theirs;
    // In the order of sorted() and without repeats, since the lists are compared element by
    // element.
    QStringList value;
    // Judged on sets: theirs given as b, a, a against a result of a, b needs no upload.
    bool needsUpload;
};

class TermsMergeTest : public ::testing::TestWithParam<TermsCase>
{
};

} // namespace

TEST_P(TermsMergeTest, Merges)
{
    const TermsCase &c = GetParam();
    const SyncMerge::Outcome<QStringList> outcome = SyncMerge::terms(c.base, c.mine, c.theirs);
    EXPECT_EQ(outcome.value, c.value) << c.what;
    EXPECT_EQ(outcome.needsUpload, c.needsUpload) << c.what;
}

// In the first row they dropped a and added d while this side added c. That leaves b, c, d, and
// theirs lacks c, so it must be uploaded.
INSTANTIATE_TEST_SUITE_P(Sets,
    TermsMergeTest,
    ::testing::Values(TermsCase{"dropped, added and added",
                          QStringList{u"a"_qs, u"b"_qs},
                          QStringList{u"a"_qs, u"b"_qs, u"c"_qs},
                          QStringList{u"b"_qs, u"d"_qs},
                          QStringList{u"b"_qs, u"c"_qs, u"d"_qs},
                          true},
        TermsCase{"a local removal wins", QStringList{u"a"_qs}, {}, QStringList{u"a"_qs}, {}, true},
        TermsCase{"their removal wins", QStringList{u"a"_qs}, QStringList{u"a"_qs}, {}, {}, false},
        TermsCase{"case makes two terms, the capital first",
            std::nullopt,
            QStringList{u"Roberto"_qs},
            QStringList{u"roberto"_qs},
            QStringList{u"Roberto"_qs, u"roberto"_qs},
            true},
        TermsCase{"an empty base removes nothing",
            QStringList{},
            QStringList{u"a"_qs},
            QStringList{u"b"_qs},
            QStringList{u"a"_qs, u"b"_qs},
            true},
        TermsCase{"repeats and order of theirs do not count",
            std::nullopt,
            QStringList{u"a"_qs},
            QStringList{u"b"_qs, u"a"_qs, u"a"_qs},
            QStringList{u"a"_qs, u"b"_qs},
            false},
        TermsCase{"collation ignores case and keeps accents apart",
            std::nullopt,
            QStringList{u"zeta"_qs, u"Èrica"_qs, u"erica"_qs},
            QStringList{u"Beta"_qs, u"alfa"_qs},
            QStringList{u"alfa"_qs, u"Beta"_qs, u"erica"_qs, u"Èrica"_qs, u"zeta"_qs},
            true}));

TEST(TermsMerge, TiesBetweenEqualKeysGoByCodePoint)
{
    // Fullwidth and mathematical z differ only beyond case for the collator; by code point
    // U+FF5A comes first, though UTF-16 would put the surrogate pair of U+1D433 first.
    EXPECT_EQ(SyncMerge::sorted({u"\U0001D433"_qs, u"\uFF5A"_qs}), (QStringList{u"\uFF5A"_qs, u"\U0001D433"_qs}));
    // Collation comes first, which puts a before B; only the tie between B and b falls to the code
    // point, where the capital is lower.
    EXPECT_EQ(SyncMerge::sorted({u"b"_qs, u"B"_qs, u"a"_qs}), (QStringList{u"a"_qs, u"B"_qs, u"b"_qs}));
}

TEST(TermsMerge, ManyTermsFollowTheSetRule)
{
    // Thousands of entries with repeats and case twins, so that the table fills and its probes
    // wrap; the outcome is the set rule written out, in sorted() order.
    QStringList base;
    QStringList mine;
    QStringList theirs;
    for (int i = 0; i < 3000; ++i) {
        // 3001 is prime and does not divide 7919, so the 3000 numbers are all different and come
        // in scattered order: 0, 1917, 833 and so on.
        const QString term = u"Voce %1 Ågård"_qs.arg(i * 7919 % 3001);
        if (i % 5 != 0)
            base.append(term);
        if (i % 7 != 0)
            mine.append(term);
        // Every third term becomes a case twin. For i = 3 the base and mine hold "Voce 2750 Ågård"
        // and theirs only the lower-case form, so the capital one counts as removed by them and
        // the other as added.
        if (i % 11 != 0)
            theirs.append(i % 3 == 0 ? term.toLower() : term);
        // A second copy, except where i is also a multiple of 7 and the first was left out.
        if (i % 13 == 0)
            mine.append(term);
    }
    const QSet<QString> m(mine.begin(), mine.end());
    const QSet<QString> t(theirs.begin(), theirs.end());
    QSet<QString> expected = m;
    expected.unite(t);
    // A term of the base survives only if both sides still have it; terms outside the base stay in
    // the union.
    for (const QString &entry : base) {
        if (!m.contains(entry) || !t.contains(entry))
            expected.remove(entry);
    }
    const SyncMerge::Outcome<QStringList> outcome = SyncMerge::terms(base, mine, theirs);
    EXPECT_EQ(outcome.value, SyncMerge::sorted(QStringList(expected.begin(), expected.end())));
    EXPECT_EQ(outcome.needsUpload, expected != t);
    // With equal sides the base has no say, and nothing is left to upload.
    EXPECT_EQ(SyncMerge::terms(base, theirs, theirs),
        (SyncMerge::Outcome<QStringList>{SyncMerge::sorted(t.values()), false}));
}
