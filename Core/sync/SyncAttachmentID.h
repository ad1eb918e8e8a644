#pragma once

#include <QString>

// The record name of an attachment: "per-att-" and the first 16 bytes of the SHA-256 of
// "<meeting id>/<file name>" as lower-case hex. Another name or another meeting, another record.
namespace SyncAttachmentID {

[[nodiscard]] QString recordName(const QString &meeting, const QString &name);

} // namespace SyncAttachmentID

// The record name of a meeting's audio: "per-aud-" and the first 16 bytes of the SHA-256 of
// "audio/<meeting id>" as lower-case hex.
namespace SyncAudioID {

[[nodiscard]] QString recordName(const QString &meeting);

} // namespace SyncAudioID
