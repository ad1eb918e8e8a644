#pragma once

#include <QString>

// What a record name says of its record, and whether it has the exact shape of its kind. Names
// arrive from the server and become paths ("records/<name>.ckrec", "shadow/<name>/…", slots of
// "shadow/_meta"), so nothing is cached or used under a name that fails its shape.
namespace SyncRecordName {

enum class Kind { settings, project, attachment, audio, person, meeting };

inline const QString settings = QStringLiteral("settings");
inline const QString projectPrefix = QStringLiteral("prj-");
inline const QString attachmentPrefix = QStringLiteral("per-att-");
inline const QString audioPrefix = QStringLiteral("per-aud-");
inline const QString personPrefix = QStringLiteral("per-");

// Tested in this order: exactly "settings", then "prj-", "per-att-", "per-aud-", "per-" (the
// longer prefixes before "per-"); anything else is a meeting id.
[[nodiscard]] Kind kind(const QString &name);

// The shape of its kind: "settings"; "prj-" or "per-" and 8-4-4-4-12 upper-case hex; "per-att-"
// or "per-aud-" and 32 lower-case hex; or a meeting id (isMeetingID).
[[nodiscard]] bool isValid(const QString &name);

// A meeting folder's name as it may travel: one path component without control characters,
// not beginning with "_" or ".", at most 255 bytes of UTF-8, and not read as another kind.
[[nodiscard]] bool isMeetingID(const QString &id);
// An attachment's file name as it may travel: the same, but "_" may begin it.
[[nodiscard]] bool isFileName(const QString &name);
// One safe folder or file name of the sync stores: as isFileName, "_" and "." allowed at the
// start but "." and ".." refused.
[[nodiscard]] bool isStoreComponent(const QString &name);

// The name as a log line may show it: control characters written as \u{…}, at most 80
// characters.
[[nodiscard]] QString forLog(const QString &name);

// Checks a name from outside; a refused one is logged with "⚠️" and `what` (the record's use).
[[nodiscard]] bool checked(const QString &name, const QString &what);

} // namespace SyncRecordName
