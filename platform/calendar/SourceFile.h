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

[[nodiscard]] std::optional<Stamp> stamp(const QString &path);
[[nodiscard]] std::optional<QByteArray> read(const QString &path, qint64 maxBytes);

} // namespace SourceFile
