/*
 * Checks the JSON writer and parsers by comparing exact bytes and by feeding written text back to
 * a parser. The number, string and container tests go from value to text and back again, through
 * QJsonDocument or through Json::parseObject and Json::parseArray, so that a change of format and
 * a change of meaning both show. Json::WriteOptions selects the variations: a fraction on whole
 * doubles, escaped slashes, indented output. The later tests start from bytes and look at the
 * optional results, where an empty optional means that the input was refused or a field had
 * another type.
 */
#include "Core/base/Json.h"
#include "tests/support/TestEnv.h"

#include <QJsonDocument>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <ostream>

// Readable failure messages for bytes (found by argument-dependent lookup).
static void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

class JsonTest : public NorvaneTest
{
};

// Each value is written with and without the fraction on whole doubles, and both texts must be the
// shortest that read back as the same double. 0.1 stays "0.1", but 0.1 + 0.2 is a different double
// from 0.3 and needs 17 digits.
TEST_F(JsonTest, NumbersAreShortestAndReadBack)
{
    // The two texts differ only for whole values written in plain digits: 3.0 gives "3.0" and "3".
    // A text with an exponent gets no ".0", so 1e21 is "1e+21" in both columns. Neighbouring
    // doubles can take different forms: 2^54 is written in plain digits, 2^54 + 4 with an
    // exponent.
    struct Case {
        double value;
        const char *withFraction;
        const char *withoutFraction;
    } const cases[] = {
        {3.0, "3.0", "3"},
        {12.5, "12.5", "12.5"},
        {0.1, "0.1", "0.1"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {-2.5, "-2.5", "-2.5"},
        {0.0, "0.0", "0"},
        {-0.0, "0.0", "0"}, // as Qt reads it back
        {0.0001, "0.0001", "0.0001"},
        {1e-7, "1e-07", "1e-07"},
        {1.25e-5, "1.25e-05", "1.25e-05"},
        {123456.789, "123456.789", "123456.789"},
        {1e6, "1000000.0", "1000000"},
        {1700000000.0, "1700000000.0", "1700000000"},
        {1700000000.123, "1700000000.123", "1700000000.123"},
        {0x1p54, "18014398509481984.0", "18014398509481984"},
        {0x1p54 + 4.0, "1.8014398509481988e+16", "1.8014398509481988e+16"},
        {1e21, "1e+21", "1e+21"},
        {-1.5e300, "-1.5e+300", "-1.5e+300"},
        {5e-324, "5e-324", "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308", "1.7976931348623157e+308"},
    };
    for (const Case &c : cases) {
        const QString with = Json::number(c.value, true);
        const QString without = Json::number(c.value, false);
        EXPECT_EQ(with.toStdString(), c.withFraction);
        EXPECT_EQ(without.toStdString(), c.withoutFraction);
        for (const QString &text : {with, without}) {
            const double back = std::strtod(text.toLatin1().constData(), nullptr);
            EXPECT_EQ(back, c.value) << text.toStdString();
            // The == above cannot see the sign of a zero, since -0.0 == 0.0, so the sign bit is
            // compared as well. It must be set for -2.5 and clear for -0.0, which is written
            // without its sign.
            EXPECT_EQ(std::signbit(back), std::signbit(c.value) && c.value != 0) << text.toStdString();
            // The number is wrapped in an array because QJsonDocument takes an array or an object
            // at the top level, not a bare number. A malformed number would leave a null document,
            // for which isArray() is false.
            EXPECT_TRUE(QJsonDocument::fromJson("[" + text.toLatin1() + "]").isArray()) << text.toStdString();
        }
        // The value Qt reads from the text is written as the same text again.
        for (const QString &text : {with, without}) {
            const QJsonArray back = QJsonDocument::fromJson("[" + text.toLatin1() + "]").array();
            // The comparison picks the flag that produced this text. Where both texts are the
            // same, as for 12.5, both passes use true, and either flag gives that text.
            EXPECT_EQ(Json::number(back.at(0).toDouble(), text == with), text);
        }
    }
}

// The same number can print differently depending on its container: 3.0 in a QJsonArray is written
// as 3 even with the fraction option on, while a QVariant holding the double 3.0 gives 3.0.
TEST_F(JsonTest, IntegersPrintAsIntegersAndDoublesKeepTheirFraction)
{
    Json::WriteOptions keep;
    keep.wholeDoubleFraction = true;

    // Qt folds a whole double up to 2^53 into an integer; beyond that it stays a double.
    const QJsonArray values{
        QJsonValue(qint64(9007199254740993)), // not representable as a double
        QJsonValue(std::numeric_limits<qint64>::max()),
        QJsonValue(std::numeric_limits<qint64>::min()),
        3.0,
        12.5,
        0x1p53 + 2.0,
        std::nan(""),
        std::numeric_limits<double>::infinity(),
    };
    // 9007199254740993 is 2^53 + 1, so its last digit would change if the writer passed integers
    // through a double. NaN and infinity have no JSON form and become null, with or without the
    // option.
    EXPECT_EQ(Json::write(values),
        "[9007199254740993,9223372036854775807,-9223372036854775808,3,12.5,9007199254740994,null,null]");
    EXPECT_EQ(Json::write(values, keep),
        "[9007199254740993,9223372036854775807,-9223372036854775808,3,12.5,9007199254740994.0,null,null]");
    // 1e2 is read as a whole number and so comes back as 100 without a fraction.
    // 12345678901234567890 is above the qint64 maximum of 9223372036854775807, so it is held as a
    // double and written with that double's shortest digits.
    const std::optional<QJsonArray> parsed = Json::parseArray("[3, 1e2, 0.5, 12345678901234567890]");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Json::write(*parsed, keep), "[3,100,0.5,1.2345678901234567e+19]");

    // A QVariant keeps the two apart.
    const QVariantMap map{
        {QStringLiteral("int"), 3},
        {QStringLiteral("long"), std::numeric_limits<qint64>::min()},
        {QStringLiteral("unsigned"), std::numeric_limits<quint64>::max()},
        {QStringLiteral("double"), 3.0},
        {QStringLiteral("negativeZero"), -0.0},
        {QStringLiteral("float"), 0.5f},
        {QStringLiteral("nan"), std::nan("")},
        {QStringLiteral("list"), QVariantList{1, 1.0, QStringLiteral("a/b"), QVariant(), false}},
        {QStringLiteral("names"), QStringList{QStringLiteral("x")}},
        {QStringLiteral("hash"), QVariantHash{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1.5}}},
        {QStringLiteral("json"), QJsonObject{{QStringLiteral("k"), 1}}},
        {QStringLiteral("empty"), QVariantMap{}},
    };
    // Keys come out sorted at each level, even those of the QVariantHash, which has no order of
    // its own. The quint64 maximum does not fit a qint64 and is written as a double, so its exact
    // digits are lost. An invalid QVariant and a NaN both become null.
    EXPECT_EQ(Json::writeVariant(map, keep),
        R"({"double":3.0,"empty":{},"float":0.5,"hash":{"a":1.5,"b":2},"int":3,"json":{"k":1},)"
        R"("list":[1,1.0,"a/b",null,false],"long":-9223372036854775808,"names":["x"],"nan":null,)"
        R"("negativeZero":0.0,"unsigned":1.8446744073709552e+19})");
    // With the default options whole doubles drop their fraction, so 3.0 looks just like an
    // integer, and -0.0 becomes a plain 0.
    EXPECT_EQ(Json::writeVariant(QVariantList{3.0, -0.0, 2}), "[3,0,2]");
}

// Sorting by code unit differs from sorting by code point once surrogates are involved. The emoji
// U+1F600 is stored as 0xD83D 0xDE00, and 0xD83D is below 0xFF01, so it comes before U+FF01
// although its code point is higher.
TEST_F(JsonTest, KeysSortByUtf16CodeUnits)
{
    QJsonObject object;
    const QString keys[] = {
        QStringLiteral("b"),
        QStringLiteral("\uFF01"), // after the surrogates in UTF-16, before them in UTF-8
        QStringLiteral("a"),
        QStringLiteral("😀"),
        QStringLiteral("Z"),
        QStringLiteral("é"),
        QStringLiteral("B"),
        QStringLiteral("aa"),
        QString(),
    };
    // The keys go in unsorted, so the order in the output cannot come from the order of insertion.
    // The null QString is written as the key "" and sorts first.
    for (const QString &key : keys)
        object.insert(key, 1);
    EXPECT_EQ(QString::fromUtf8(Json::write(object)),
        QStringLiteral("{\"\":1,\"B\":1,\"Z\":1,\"a\":1,\"aa\":1,\"b\":1,\"é\":1,\"😀\":1,\"\uFF01\":1}"));
}

TEST_F(JsonTest, StringsEscapeLikeTheStoredFiles)
{
    struct Case {
        QString text;
        QByteArray plain;
        QByteArray slashEscaped;
    } const cases[] = {
        {QStringLiteral("a/b"), R"("a/b")", R"("a\/b")"},
        {QStringLiteral("\"q\" \\"), R"("\"q\" \\")", R"("\"q\" \\")"},
        {QStringLiteral("\b\f\n\r\t"), R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
        {QString(QChar(0)) + QChar(0x01) + QChar(0x0b) + QChar(0x1f),
            R"("\u0000\u0001\u000b\u001f")",
            R"("\u0000\u0001\u000b\u001f")"},
        {QString(QChar(0x7f)), "\"\x7f\"", "\"\x7f\""},
        {QStringLiteral("perché € 😀 \u2028"),
            "\"perch\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe2\x80\xa8\"",
            "\"perch\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe2\x80\xa8\""},
        // Half a surrogate pair has no UTF-8 form: written as its escape, never as "?".
        {QString(QChar(0xDE00)), R"("\ude00")", R"("\ude00")"},
        {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b/"), R"("a\ud83db/")", R"("a\ud83db\/")"},
        {QString(QChar(0xDE00)) + QChar(0xD83D), R"("\ude00\ud83d")", R"("\ude00\ud83d")"},
        // Qt's reader drops a U+FEFF written as UTF-8, wherever it stands.
        {QStringLiteral("\uFEFFa\uFEFF"), R"("\ufeffa\ufeff")", R"("\ufeffa\ufeff")"},
    };
    Json::WriteOptions slash;
    slash.escapeSlash = true;
    for (const Case &c : cases) {
        EXPECT_EQ(Json::write(QJsonValue(c.text)), c.plain) << c.plain.constData();
        EXPECT_EQ(Json::write(QJsonValue(c.text), slash), c.slashEscaped) << c.plain.constData();
        // Whatever we write, Qt reads back to the same text.
        const std::optional<QJsonArray> back = Json::parseArray("[" + c.slashEscaped + "]");
        // The test has to stop here on a failed parse, because the next line reads through the
        // optional.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->at(0).toString(), c.text);
    }
    // Keys go through the same escaping as values, including the optional one for slashes.
    EXPECT_EQ(Json::write(QJsonObject{{QStringLiteral("a/b"), QStringLiteral("c/d")}}, slash), R"({"a\/b":"c\/d"})");
    // A side file rewritten unchanged keeps its bytes.
    const QByteArray lone = R"(["\ude00"])";
    // If parsing failed, value_or would supply an empty array, written as "[]", and the comparison
    // would fail without touching an empty optional.
    EXPECT_EQ(Json::write(Json::parseArray(lone).value_or(QJsonArray())), lone);
    EXPECT_EQ(Json::write(QJsonObject{{QString(QChar(0xD800)), 1}}), R"({"\ud800":1})");
}

TEST_F(JsonTest, NestedContainersCompactAndPretty)
{
    const QJsonObject object{
        {QStringLiteral("z"),
            QJsonArray{1, QJsonObject{{QStringLiteral("b"), true}, {QStringLiteral("a"), QJsonValue::Null}}}},
        {QStringLiteral("a"), QJsonObject{}},
        {QStringLiteral("m"), QJsonArray{}},
        {QStringLiteral("s"), QStringLiteral("x/y")},
        {QStringLiteral("n"), QJsonArray{QJsonArray{QJsonArray{}}, 2.5}},
    };
    EXPECT_EQ(Json::write(object), R"({"a":{},"m":[],"n":[[[]],2.5],"s":"x/y","z":[1,{"a":null,"b":true}]})");

    Json::WriteOptions pretty;
    pretty.pretty = true;
    // The indented layout uses two spaces a level, a space on both sides of the colon and no
    // newline at the end. Empty containers stay on one line at any depth, as the innermost []
    // under "n" shows.
    const QByteArray expected = "{\n"
                                "  \"a\" : {},\n"
                                "  \"m\" : [],\n"
                                "  \"n\" : [\n"
                                "    [\n"
                                "      []\n"
                                "    ],\n"
                                "    2.5\n"
                                "  ],\n"
                                "  \"s\" : \"x/y\",\n"
                                "  \"z\" : [\n"
                                "    1,\n"
                                "    {\n"
                                "      \"a\" : null,\n"
                                "      \"b\" : true\n"
                                "    }\n"
                                "  ]\n"
                                "}";
    EXPECT_EQ(Json::write(object, pretty), expected);
    // Wrapping the object in a QJsonValue must not change the layout, so both ways into the writer
    // have to agree.
    EXPECT_EQ(Json::write(QJsonValue(object), pretty), expected);
    EXPECT_EQ(Json::write(QJsonObject{}, pretty), "{}");
    // The writer accepts a bare scalar, although parseObject and parseArray refuse one at the top
    // level.
    EXPECT_EQ(Json::write(QJsonValue(false)), "false");
    EXPECT_EQ(Json::parseObject(Json::write(object, pretty)), object);
}

// A raw U+FEFF at the start of a key or text (an outside editor's) is read as the text without
// it: the key is found by that text, and what is written back reads as the same object.
TEST_F(JsonTest, TextsStartingWithARawByteOrderMarkReadAsTheTextWithoutIt)
{
    // The bytes ef bb bf are U+FEFF in UTF-8. The second literal is split before the letter a
    // because a hex escape takes in as many hex digits as follow it, so "\xbfa" would be read as
    // one escape.
    const struct {
        QByteArray bytes;
        QJsonObject object;
    } cases[] = {
        {"{\"\xef\xbb\xbf\":[\"AB.\"]}", {{QString(), QJsonArray{QStringLiteral("AB.")}}}},
        {"{\"x\":{\"\xef\xbb\xbf"
         "a\":1}}",
            {{QStringLiteral("x"), QJsonObject{{QStringLiteral("a"), 1}}}}},
        {"{\"a\":[\"\xef\xbb\xbf\"]}", {{QStringLiteral("a"), QJsonArray{QString()}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const std::optional<QJsonObject> read = Json::parseObject(c.bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.object);
        EXPECT_EQ(read->keys(), c.object.keys());
        // Taking the first key needs an object with at least one, which holds for each case in the
        // table; a new case with an empty object would break this line.
        EXPECT_TRUE(read->contains(c.object.keys().first()));
        EXPECT_EQ(Json::parseObject(Json::write(*read)), *read);
    }
    const std::optional<QJsonArray> array = Json::parseArray("[{\"\xef\xbb\xbf\":true}]");
    ASSERT_TRUE(array);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(*array, (QJsonArray{QJsonObject{{QString(), true}}}));
}

// Refusal is an empty optional, not an empty container, so a caller can tell "{}" from broken
// input.
TEST_F(JsonTest, ParsersRejectInvalidAndOtherTopLevels)
{
    EXPECT_EQ(Json::parseObject("{\"a\":1}"), (QJsonObject{{QStringLiteral("a"), 1}}));
    EXPECT_EQ(Json::parseArray("[1]"), (QJsonArray{1}));
    // Two kinds of input are mixed here: broken text, such as an open brace, single quotes or
    // something after a complete object, and valid JSON of another kind, such as [] or null. Both
    // must be refused.
    const QByteArray notObjects[] = {"", "{", "[]", "\"text\"", "3", "null", "{\"a\":1} x", "{'a':1}"};
    for (const QByteArray &bytes : notObjects)
        EXPECT_FALSE(Json::parseObject(bytes)) << bytes.constData();
    const QByteArray notArrays[] = {"", "[1,", "{}", "true", "[1] [2]"};
    for (const QByteArray &bytes : notArrays)
        EXPECT_FALSE(Json::parseArray(bytes)) << bytes.constData();
}

TEST_F(JsonTest, TypedReadersRefuseOtherTypes)
{
    // The numbers sit on the limits of qint64. "edge" is 2^63, one above the maximum, and must be
    // refused; "low" is -2^63, exactly the minimum, and must be read.
    const std::optional<QJsonObject> parsed = Json::parseObject(R"({
        "text": "3", "int": 3, "whole": 4.0, "half": 3.5, "huge": 1e300, "edge": 9223372036854775808.0,
        "low": -9223372036854775808.0, "flag": true, "object": {"k": 1}, "array": [1], "null": null
    })");
    ASSERT_TRUE(parsed);
    const QJsonObject &o = *parsed;
    // "null" is present with a null value, while "missing" does not occur in the object at all.
    // The readers must answer both with an empty optional.
    const QString text = QStringLiteral("text"), integer = QStringLiteral("int"), whole = QStringLiteral("whole"),
                  half = QStringLiteral("half"), huge = QStringLiteral("huge"), edge = QStringLiteral("edge"),
                  low = QStringLiteral("low"), flag = QStringLiteral("flag"), object = QStringLiteral("object"),
                  array = QStringLiteral("array"), null = QStringLiteral("null"), missing = QStringLiteral("missing");

    EXPECT_EQ(Json::string(o, text), QStringLiteral("3"));
    EXPECT_EQ(Json::integer(o, integer), 3);
    EXPECT_EQ(Json::integer(o, whole), 4);
    EXPECT_EQ(Json::integer(o, low), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Json::number(o, integer), 3.0);
    EXPECT_EQ(Json::number(o, half), 3.5);
    EXPECT_EQ(Json::boolean(o, flag), true);
    EXPECT_EQ(Json::object(o, object), (QJsonObject{{QStringLiteral("k"), 1}}));
    EXPECT_EQ(Json::array(o, array), (QJsonArray{1}));

    for (const QString &key : {integer, flag, object, array, null, missing})
        EXPECT_FALSE(Json::string(o, key)) << key.toStdString();
    // A double passes as an integer only when it is whole and in range: 4.0 reads as 4 above,
    // while 3.5, 1e300 and 2^63 are refused. The text "3" is not converted either.
    for (const QString &key : {text, half, huge, edge, flag, null, missing})
        EXPECT_FALSE(Json::integer(o, key)) << key.toStdString();
    for (const QString &key : {text, flag, array, null, missing})
        EXPECT_FALSE(Json::number(o, key)) << key.toStdString();
    // EXPECT_FALSE tests whether the optional holds a value, not the boolean inside it, so a
    // stored false would fail here.
    for (const QString &key : {text, integer, null, missing})
        EXPECT_FALSE(Json::boolean(o, key)) << key.toStdString();
    for (const QString &key : {array, text, null, missing})
        EXPECT_FALSE(Json::object(o, key)) << key.toStdString();
    for (const QString &key : {object, text, null, missing})
        EXPECT_FALSE(Json::array(o, key)) << key.toStdString();
}

} // namespace
