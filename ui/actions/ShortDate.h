#pragma once

#include <QDateTime>
#include <QString>

// The short date of the cross-meeting pages ("d MMM yyyy"), in the language the process
// resolved at its first use; it stays for the life of the process.
namespace ShortDate {

[[nodiscard]] QString text(const QDateTime &date);

} // namespace ShortDate
