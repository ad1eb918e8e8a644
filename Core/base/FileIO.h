#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

// Atomic writes and strict UTF-8 reads for every text, JSON and property file.
namespace FileIO {

enum class ReadStatus {
    ok,
    missing, // nothing at the path
    unreadable, // present, but cannot be read or (for text) is not valid UTF-8
};

struct TextRead {
    ReadStatus status = ReadStatus::missing;
    QString text;

    bool ok() const { return status == ReadStatus::ok; }
};

struct DataRead {
    ReadStatus status = ReadStatus::missing;
    QByteArray data;

    bool ok() const { return status == ReadStatus::ok; }
};

[[nodiscard]] DataRead readData(const QString &path);
[[nodiscard]] TextRead readText(const QString &path);

// The text when the file is present and valid UTF-8; otherwise none.
[[nodiscard]] std::optional<QString> textOrNone(const QString &path);

// Strict decoding: none when the bytes are not valid UTF-8. A leading BOM is dropped.
[[nodiscard]] std::optional<QString> decodeUtf8(const QByteArray &bytes);

// Writes through a temporary file in the same folder and renames it into place.
// On failure the old file is untouched and the error says why.
[[nodiscard]] std::expected<void, QString> writeData(const QString &path, const QByteArray &data);
[[nodiscard]] std::expected<void, QString> writeText(const QString &path, const QString &text);

[[nodiscard]] bool exists(const QString &path); // anything at the path, symlinks included

// Removes a folder and its content without following symbolic links.
[[nodiscard]] bool removeTree(const QString &path);

} // namespace FileIO
