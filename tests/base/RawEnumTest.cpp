/*
 * Checks a compile-time table that maps enum values to raw texts and back. Converting a listed
 * value to text and back returns the same value, and a text that matches no entry exactly gives an
 * empty optional.
 */
#include "Core/base/RawEnum.h"

#include <gtest/gtest.h>

namespace {

enum class Fruit { mela, pera, fico };

// The raw text may differ from the enumerator's name: "fico d'India" stands for fico, so "fico"
// alone finds nothing.
constexpr auto s_fruits = rawEnum<Fruit>({
    {Fruit::mela, u"mela"},
    {Fruit::pera, u"pera"},
    {Fruit::fico, u"fico d'India"},
});

TEST(RawEnumTest, ConvertsBothWaysInTheListedOrder)
{
    EXPECT_EQ(s_fruits.allCases(), (QList<Fruit>{Fruit::mela, Fruit::pera, Fruit::fico}));
    for (Fruit fruit : s_fruits.allCases())
        EXPECT_EQ(s_fruits.fromRaw(s_fruits.raw(fruit)), fruit);
    EXPECT_EQ(s_fruits.raw(Fruit::fico), QStringLiteral("fico d'India"));

    // Only the exact text matches.
    for (const QString &other : {QStringLiteral("Mela"), QStringLiteral(" mela"), QStringLiteral("fico"), QString()})
        EXPECT_EQ(s_fruits.fromRaw(other), std::nullopt) << other.toStdString();
}

} // namespace
