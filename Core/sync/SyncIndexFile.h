#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The form older versions kept the attachment, audio and transcript indexes in: one JSON object
// from record name to entry in the application-support folder. Read once, when the sync store
// takes them in.
namespace SyncIndexFile {

// The object; none when the file is missing, cannot be read under `limit`, or is not one JSON
// object, so that a file that did not read is never taken for an empty index.
[[nodiscard]] std::optional<QJsonObject> read(const QString &path, qint64 limit);

} // namespace SyncIndexFile
