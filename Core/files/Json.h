#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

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

// Shortest round-trip text of a double; with keepFraction a whole value ends in ".0".
[[nodiscard]] QString number(double value, bool keepFraction = true);

// Readers: none for invalid JSON or a value of another type.
[[nodiscard]] std::optional<QJsonObject> parseObject(const QByteArray &bytes);
[[nodiscard]] std::optional<QJsonArray> parseArray(const QByteArray &bytes);

[[nodiscard]] std::optional<QString> string(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<double> number(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<qint64> integer(const QJsonObject &object, const QString &key); // whole numbers only
[[nodiscard]] std::optional<bool> boolean(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QJsonObject> object(const QJsonObject &object, const QString &key);
[[nodiscard]] std::optional<QJsonArray> array(const QJsonObject &object, const QString &key);

} // namespace Json
