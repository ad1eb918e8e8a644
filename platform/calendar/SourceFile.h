#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a calendar file with care: a regular file only (never a FIFO or a device), at most
// `maxBytes`. The stamp (size and modification time in nanoseconds) tells a changed file.
namespace SourceFile {

struct Stamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};

[[nodiscard]] std::optional<QByteArray> read(const QString &path, qint64 maxBytes);
// The path as the file system's own bytes, for names that are not UTF-8.
[[nodiscard]] std::optional<QByteArray> read(const QByteArray &path, qint64 maxBytes);

struct Read {
    bool present = false; // a regular file was there
    Stamp stamp;
    std::optional<QByteArray> data; // none when unchanged from `known`, too large or unreadable
};
// One open for both: the stamp, and the bytes unless the stamp equals `known`.
[[nodiscard]] Read readIfChanged(const QString &path, qint64 maxBytes, const std::optional<Stamp> &known);
[[nodiscard]] Read readIfChanged(const QByteArray &path, qint64 maxBytes, const std::optional<Stamp> &known);

} // namespace SourceFile
