#pragma once

#include <QJsonObject>
#include <QString>

// The shared form of the attachment and audio indexes: one JSON object from record name to
// entry in the application-support folder, read whole and written whole, atomically.
namespace SyncIndexFile {

[[nodiscard]] QString path(const QString &fileName);
// The object; empty when missing or not a JSON object.
[[nodiscard]] QJsonObject read(const QString &fileName);
// Failures are ignored: the previous file stays.
void write(const QString &fileName, const QJsonObject &object);
void remove(const QString &fileName);

} // namespace SyncIndexFile
