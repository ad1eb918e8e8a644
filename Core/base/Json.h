#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

// The one JSON writer for stored files: keys sorted by their UTF-16 code units,
// compact unless asked, numbers as the shortest text that reads back to the same double.
namespace Json {

struct WriteOptions {
    bool escapeSlash = false; // "/" written as "\/"
    bool wholeDoubleFraction = false; // a whole double written as "3.0" rather than "3"
    bool pretty = false; // two-space indent, "key" : value
};

[[nodiscard]] QByteArray write(const QJsonValue &value, const WriteOptions &options = {});
[[nodiscard]] QByteArray write(const QJsonObject &object, const WriteOptions &options = {});
[[nodiscard]] QByteArray write(const QJsonArray &array, const WriteOptions &options = {});

// Qt stores a whole double up to 2^53 in a QJsonValue as an integer, so through the writers
// above 3.0 prints as "3". A QVariant keeps the two apart: QMetaType::Double prints as a double
// (with wholeDoubleFraction, "3.0"), the integer types as integers. Maps, hashes, lists, string
// lists, texts, bools, invalid/null and JSON values are written as such; anything else goes
// through QJsonValue::fromVariant.
[[nodiscard]] QByteArray writeVariant(const QVariant &value, const WriteOptions &options = {});

// Shortest round-trip text of a double; with keepFraction a whole value ends in ".0".
// Plain decimals from 1e-4 up to 2^54, exponent form outside ("1e-07", "1e+21");
// NaN and infinities give "null", as the writers put them.
[[nodiscard]] QString number(double value, bool keepFraction = true);

// Readers: none for invalid JSON or a value of another type.
[[nodiscard]] std::optional<QJsonObject> parseObject(const QByteArray &bytes);
[[nodiscard]] std::optional<QJsonArray> parseArray(const QByteArray &bytes);
// For bodies from outside (a provider's reply): as parseObject, and every half of a surrogate
// pair that stands alone ("\ud800") in a key or a text read as U+FFFD, so no such text can
// reach a note file, where UTF-8 has no form for it.
[[nodiscard]] std::optional<QJsonObject> parseForeignObject(const QByteArray &bytes);

[[nodiscard]] std::optional<QString> string(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<double> number(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<qint64> integer(const QJsonObject &object, const QString &key); // whole numbers only
[[nodiscard]] std::optional<bool> boolean(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QJsonObject> object(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QJsonArray> array(const QJsonObject &object, const QString &key);

} // namespace Json
