#pragma once

#include <QDateTime>
#include <QString>

// The short date of the pages that look across meetings: "d MMM yyyy" in the system time zone,
// "en_US" when the interface language resolves to English at the first use, else "it_IT". The
// language stays the one of that first use for the life of the process.
namespace ShortDate {

[[nodiscard]] QString format(const QDateTime &date);
// The locale the dates are written in ("it_IT" or "en_US"), fixed at the first call.
[[nodiscard]] QString localeName();

} // namespace ShortDate
