#pragma once

#include <QSet>
#include <QString>

// Titles turned into names that can stand in a file name.
namespace SafeFileName {

// Slash, colon, backslash, question mark, percent, asterisk, bar, double quote, "<", ">".
[[nodiscard]] const QSet<QChar> &forbidden();

// A non-empty name without forbidden or control characters and without leading dots;
// at most `limit` characters (grapheme clusters) once the cleaned title is longer.
[[nodiscard]] QString make(const QString &title, int limit);

// The text shortened to at most `length` characters, at a word boundary where possible,
// without trailing punctuation or spaces.
[[nodiscard]] QString cut(const QString &text, int length);

} // namespace SafeFileName
