// The JSON writer of every stored file: what Qt reads from any bytes, written and read again,
// is the same value, and writing it once more gives the same bytes.
#include "Core/base/Json.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

QJsonValue readBack(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        Fuzz::fail("json", "written text Qt cannot read", QString::fromUtf8(bytes));
    return document.array().at(0);
}

void check(const QJsonValue &value)
{
    for (const bool slash : {false, true}) {
        for (const bool pretty : {false, true}) {
            Json::WriteOptions options;
            options.escapeSlash = slash;
            options.pretty = pretty;
            const QByteArray written = Json::write(value, options);
            const QJsonValue back = readBack(written);
            if (back != value)
                Fuzz::fail("json", "written text reads back differently", QString::fromUtf8(written));
            if (Json::write(back, options) != written)
                Fuzz::fail("json", "a rewrite changes the text", QString::fromUtf8(written));
        }
    }
}

// A number the program holds (a setting, a duration), not one Qt read: the value Qt reads from
// its text, written again, is the same text (Qt may hold it as an integer meanwhile).
void checkNumber(double number)
{
    const QByteArray written = Json::writeVariant(QVariantList{number});
    const QByteArray text = written.mid(1, written.size() - 2);
    const QJsonValue back = readBack(text);
    if (std::isfinite(number) && Json::number(back.toDouble(), false).toLatin1() != text)
        Fuzz::fail("json", "a number written reads back as another", QString::fromUtf8(written));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= sizeof(double)) {
        double number;
        std::memcpy(&number, data, sizeof number);
        checkNumber(number);
    }
    const QByteArray bytes = Fuzz::bytes(data, size);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject())
            check(document.object());
        else if (document.isArray())
            check(document.array());
    }
    // The bytes as a text of their own, lone surrogates and all when they spell them.
    check(QJsonValue(Fuzz::text(data, size)));
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < units.size(); ++i)
        units[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    check(QJsonValue(units));
    return 0;
}
