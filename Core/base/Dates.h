#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Dates in file names and notes (POSIX locale) and the reference-date epoch.
namespace Dates {

// Seconds since 2001-01-01 00:00:00 UTC.
[[nodiscard]] double toReferenceSeconds(const QDateTime &date);
[[nodiscard]] QDateTime fromReferenceSeconds(double seconds);
inline constexpr qint64 referenceEpochOffset = 978307200; // 2001-01-01 in Unix seconds

// The instant of a date, as toMSecsSinceEpoch() gives it. A local time is placed through the
// system's zone as read at the first call, not through the C library: Qt converts local times
// under one lock that every thread shares (the interface's included), so readers converting on
// many threads at once would queue on it.
[[nodiscard]] qint64 epochMSecs(const QDateTime &date);

// Fixed-form texts in local time, digits and separators only, whatever the locale.
[[nodiscard]] QString folderID(const QDateTime &date); // "yyyy-MM-dd_HH-mm-ss"
[[nodiscard]] QString day(const QDateTime &date); // "yyyy-MM-dd"
[[nodiscard]] std::optional<QDateTime> parseFolderID(const QString &text); // strict, local time
[[nodiscard]] std::optional<QDate> parseDay(const QString &text); // strict "yyyy-MM-dd"

// Any fixed pattern of the letters yyyy, MM, dd, HH, mm, ss (other characters literal).
[[nodiscard]] QString posix(const QDateTime &date, const QString &pattern);
[[nodiscard]] std::optional<QDateTime> parsePosix(const QString &text, const QString &pattern);

} // namespace Dates
