/*
 * Checks the JSON text that RecordPayload makes of a SyncRecord and reads back. Written text is
 * held against an equal document built with Qt's JSON classes in documentOf, then read again and
 * compared with the record it came from. Other tests start from a text, by Qt's writer or by hand,
 * which must read as the expected record or be refused with the expected error. Characters get
 * much of the care, since quotes, control characters and lone surrogates need an escape.
 */
#include "Core/sync/cloud/RecordPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

// The record as Qt's JSON document wrote it before: what any reader of these payloads meets.
QJsonObject documentOf(const SyncRecord &record, const QHash<QByteArray, qint64> &sizes = {})
{
    QJsonObject fields;
    for (auto it = record.fields().constBegin(); it != record.fields().constEnd(); ++it) {
        const SyncRecord::Value &value = it.value();
        QJsonArray pair;
        // The first element is a letter for the kind, so 3.0 comes back as a real and not as an
        // integer. Integers, dates and asset sizes go as decimal text: a double cannot hold every
        // qint64, and 9223372036854775807 read through one would become 9223372036854775808.
        if (const auto *text = std::get_if<QString>(&value))
            pair = {u"s"_qs, *text};
        else if (const auto *integer = std::get_if<qint64>(&value))
            pair = {u"i"_qs, QString::number(*integer)};
        else if (const auto *real = std::get_if<double>(&value))
            pair = {u"d"_qs, *real};
        else if (const auto *date = std::get_if<QDateTime>(&value))
            pair = {u"t"_qs, QString::number(date->toMSecsSinceEpoch())};
        else
            pair = {u"a"_qs,
                QString::fromLatin1(std::get<SyncAsset>(value).sha256.toHex()),
                QString::number(sizes.value(std::get<SyncAsset>(value).sha256))};
        // The pair keeps a date as milliseconds since the epoch, without its time zone, and an
        // asset as hash and size, without its local path. A hash missing from sizes counts as size
        // 0.
        fields.insert(it.key(), pair);
    }
    QJsonObject object{{u"type"_qs, record.type()}, {u"name"_qs, record.name()}, {u"fields"_qs, fields}};
    if (record.parent())
        object.insert(u"parent"_qs, *record.parent());
    return object;
}

QByteArray written(const SyncRecord &record, const QHash<QByteArray, qint64> &sizes = {})
{
    QByteArray out;
    RecordPayload::write(record, sizes, out);
    return out;
}

SyncRecord withText(const QString &text)
{
    SyncRecord record(SyncRecordType::meeting, u"2024-05-06_0930"_qs);
    record.setString(u"notes"_qs, text);
    return record;
}

} // namespace

TEST(RecordPayloadTest, WritesJsonThatReadsBackAsTheSameRecord)
{
    QString longNotes;
    // Every line holds two quotes, a backslash and a line break, so the 400 lines need 1600
    // escapes spread through one long string.
    for (int i = 0; i < 400; ++i)
        longNotes += u"- punto %1: \"citato\" \\ fine\n"_qs.arg(i);
    const QByteArray sha = QByteArray(32, '\x5a');
    SyncRecord everyKind(SyncRecordType::attachment, u"att-1"_qs);
    everyKind.setParent(u"2024-05-06_0930"_qs);
    everyKind.setString(u"title"_qs, u"Riunione di lunedì"_qs);
    everyKind.setInt(u"count"_qs, std::numeric_limits<qint64>::min());
    everyKind.setInt(u"max"_qs, std::numeric_limits<qint64>::max());
    // Values that go wrong if too few digits are written or the range is cut: 0.1 has no exact
    // binary form, 1.7976931348623157e308 is the largest finite double and 5e-324 the smallest
    // above zero.
    everyKind.setDouble(u"tenth"_qs, 0.1);
    everyKind.setDouble(u"huge"_qs, 1.7976931348623157e308);
    everyKind.setDouble(u"tiny"_qs, 5e-324);
    everyKind.setDouble(u"negative"_qs, -2.5);
    everyKind.setDouble(u"whole"_qs, 3.0);
    // Before 1970 the count is negative: -86,400,123 ms is one day and 123 ms before the epoch,
    // that is 23:59:59.877 on 30 December 1969.
    everyKind.setDate(u"start"_qs, QDateTime::fromMSecsSinceEpoch(-86'400'123, Qt::UTC));
    everyKind.setAsset(u"file"_qs, SyncAsset{.path = {}, .sha256 = sha});
    // Keys need escapes as much as values do, and an empty text must stay a field rather than
    // vanish.
    everyKind.setString(u"chiave \"strana\"\n"_qs, u""_qs);

    struct Case {
        const char *what;
        SyncRecord record;
    };
    const QList<Case> cases{
        {"every kind of field, a parent and an odd key", everyKind},
        {"quotes, backslashes and line breaks", withText(u"a \"b\" \\c\\ \r\n\td"_qs)},
        {"control characters", withText(QString::fromUtf8("\x01\x08\x0c\x1f|\x7f"))},
        {"beyond ASCII", withText(u"perché — 😀👍🏽 \u2028\u2029 漢字"_qs)},
        {"a text made only of escapes", withText(u"\"\"\"\n\n\\"_qs)},
        {"long notes of many lines", withText(longNotes)},
        {"no fields", SyncRecord(SyncRecordType::settings, u"settings"_qs)},
    };
    const QHash<QByteArray, qint64> sizes{{sha, 123'456'789'012LL}};
    for (const Case &c : cases) {
        const QByteArray json = written(c.record, sizes);
        // Valid JSON, and the very document Qt wrote before.
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.what << ": " << qPrintable(error.errorString());
        // Parsed objects are compared, so the order of keys and the spelling of escapes may differ
        // from Qt's, while names, kinds and values may not.
        EXPECT_EQ(document.object(), documentOf(c.record, sizes)) << c.what;
        // Qt's reader lets raw control characters through; JSON does not.
        EXPECT_TRUE(std::none_of(json.cbegin(), json.cend(), [](char byte) { return quint8(byte) < 0x20; })) << c.what;

        const auto read = RecordPayload::read(json);
        ASSERT_TRUE(read) << c.what << ": " << qPrintable(read.error());
        EXPECT_EQ(read->record, c.record) << c.what;
        EXPECT_EQ(read->assetSizes.value(u"file"_qs), c.record.contains(u"file"_qs) ? 123'456'789'012LL : 0) << c.what;
    }
}

TEST(RecordPayloadTest, ReadsWhatQtsJsonWriterWrote)
{
    SyncRecord record(SyncRecordType::person, u"per-1"_qs);
    record.setString(u"name"_qs, u"Zoë \"Z\" O'Neil\n😀"_qs);
    record.setDouble(u"score"_qs, 1.0 / 3.0);
    record.setInt(u"age"_qs, 42);
    // Indented output has line breaks and spaces between tokens, so reading has to skip them
    // outside strings.
    for (const QJsonDocument::JsonFormat format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
        const QByteArray json = QJsonDocument(documentOf(record)).toJson(format);
        const auto read = RecordPayload::read(json);
        ASSERT_TRUE(read) << json.constData();
        EXPECT_EQ(read->record, record) << json.constData();
    }

    // Escapes another writer may use, and keys of a later build passed over.
    const auto read = RecordPayload::read(
        R"( { "extra" : {"a": [1, -2.5e3, true, false, null, {"b": []}]}, "type":"Person", "name":"per-2",
              "fields": {"t": ["s", "\u00e9\/\ud83d\ude00\u0041"], "lone": ["s", "\ud800x"]}, "more": "\"" } )");
    ASSERT_TRUE(read) << qPrintable(read.error());
    EXPECT_EQ(read->record.string(u"t"_qs), u"é/😀A"_qs);
    // A high surrogate followed by x has no partner, and is kept as it stands rather than refused
    // or replaced.
    EXPECT_EQ(read->record.string(u"lone"_qs), QString(QChar(0xd800)) + u"x"_qs);

    // Written again, a lone surrogate goes as its escape (UTF-8 has none) and reads back as it was.
    QByteArray written;
    RecordPayload::write(read->record, {}, written);
    const auto again = RecordPayload::read(written);
    ASSERT_TRUE(again) << written.constData();
    EXPECT_EQ(again->record, read->record) << written.constData();
    EXPECT_TRUE(written.contains("\\ud800x")) << written.constData();
}

TEST(RecordPayloadTest, ASurrogateAnywhereInALongTextIsWrittenAsItMustBeAndReadsBack)
{
    // Around the borders of the runs of units the writer looks at together, and at the ends.
    const qsizetype length = 200;
    for (const qsizetype at : {0, 6, 7, 8, 9, 15, 16, 17, 100, 198}) {
        struct Case {
            const char *what;
            QList<char16_t> units; // put in at `at`
            bool escaped; // a lone one has no UTF-8
        };
        for (const Case &c : {Case{"a lone high surrogate", {0xd83d}, true},
                 Case{"a lone low surrogate", {0xde00}, true},
                 Case{"a pair", {0xd83d, 0xde00}, false},
                 Case{"a pair after a lone low one", {0xde00, 0xd83d, 0xde00}, true}}) {
            QString text(length, u'a');
            // The bound cuts what runs past the end: at 198 the three-unit case puts in only
            // 0xde00 and 0xd83d, so the text ends in a lone high surrogate and an escape is still
            // due.
            for (qsizetype i = 0; i < c.units.size() && at + i < length; ++i)
                text[at + i] = QChar(c.units.at(i));
            const SyncRecord record = withText(text);
            const QByteArray json = written(record);
            // A full pair must go as plain UTF-8, so neither escape may appear. In the last case
            // the first low surrogate is escaped even though a good pair follows it.
            EXPECT_EQ(json.contains("\\ud83d") || json.contains("\\ude00"), c.escaped) << c.what << " at " << at;
            const auto read = RecordPayload::read(json);
            ASSERT_TRUE(read) << c.what << " at " << at << ": " << qPrintable(read.error());
            EXPECT_EQ(read->record, record) << c.what << " at " << at;
        }
    }
}

TEST(RecordPayloadTest, RefusesWhatIsNotARecord)
{
    struct Case {
        const char *json;
        const char *why;
    };
    // Three kinds of error: JSON for wrong syntax or outer shape, senza nome for a missing name or
    // an empty type, campo f for a bad value in that field. A malformed number such as 1. inside a
    // field is the field's error, while a bad list under an unknown key is still a JSON error, so
    // skipped values are parsed too.
    const QList<Case> cases{
        {"", "JSON"},
        {"{", "JSON"},
        {"[]", "JSON"},
        {R"({"type":"Meeting","name":"m"} x)", "JSON"},
        {R"({"type":"Meeting","name":"m",})", "JSON"},
        {R"({"type":"Meeting","name":"m","fields":[]})", "JSON"},
        {R"({"type":"Meeting","name":"a)", "JSON"},
        {"{\"type\":\"Meeting\",\"name\":\"a\x01\"}", "JSON"},
        {"{\"type\":\"Meeting\",\"name\":\"a long name, past one block\x1f\"}", "JSON"},
        {R"({"type":"Meeting","name":"\x41"})", "JSON"},
        {R"({"type":"Meeting","name":"\u12"})", "JSON"},
        {R"({"type":"Meeting","name":7})", "JSON"},
        {R"({"type":"Meeting","extra":[1,]})", "JSON"},
        {R"({"type":"Meeting"})", "senza nome"},
        {R"({"type":"","name":"m"})", "senza nome"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["x","1"]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["s",1]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["s","a","b"]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["i","12x"]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["t","ieri"]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["d","1"]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["d",1.]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["d",+1]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["d",1e999]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["d",null]}})", "campo f"},
        {R"({"type":"Meeting","name":"m","fields":{"f":["a","abcd","1"]}})", "campo f"},
    };
    for (const Case &c : cases) {
        const auto read = RecordPayload::read(QByteArrayView(c.json));
        ASSERT_FALSE(read) << c.json;
        EXPECT_EQ(read.error(), QString::fromLatin1(c.why)) << c.json;
    }

    // A number JSON cannot hold is written as null, which no reader takes for a number.
    SyncRecord infinite(SyncRecordType::meeting, u"m"_qs);
    infinite.setDouble(u"f"_qs, std::numeric_limits<double>::infinity());
    // The null fails as the ["d",null] case does above, so one infinite field is enough for the
    // record to be refused.
    EXPECT_EQ(RecordPayload::read(written(infinite)).error(), u"campo f"_qs);
}
