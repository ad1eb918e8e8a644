#pragma once

#include <QDateTime>
#include <QString>

// Dates shown to the user, formatted by ICU with the system's own patterns
// ("EEEE d MMMM", "LLLL yyyy", …) in the locale chosen once per process from the
// interface language: "en_US" when it resolves to English, "it_IT" otherwise.
namespace DateText {

enum class Style { none, short_, medium, long_, full };

// "it_IT" or "en_US"; decided on first use.
[[nodiscard]] QString localeName();
// "it" or "en" as the process resolved it.
[[nodiscard]] QString languageCode();

// Formats in the process's locale and the local time zone.
[[nodiscard]] QString format(const QDateTime &date, const QString &icuPattern);
[[nodiscard]] QString format(const QDateTime &date, const QString &icuPattern, const QString &locale);
[[nodiscard]] QString formatStyle(const QDateTime &date, Style dateStyle, Style timeStyle);
[[nodiscard]] QString formatStyle(const QDateTime &date, Style dateStyle, Style timeStyle, const QString &locale);
// "3 giorni fa" / "3 days ago" style text for date relative to now.
[[nodiscard]] QString relative(const QDateTime &date, const QDateTime &now);

// First day of the week in the process's locale: 1 = Sunday … 7 = Saturday (ICU numbering).
[[nodiscard]] int firstWeekday();

// Tests: force the locale ("it_IT"/"en_US") and time zone; an empty text returns to the default.
void setLocaleForTests(const QString &locale);

} // namespace DateText
