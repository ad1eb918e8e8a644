#pragma once

#include <QString>

// Text helpers shared by every subsystem. Characters are grapheme clusters.
namespace TextKit {

// Case- and diacritic-insensitive form: NFD, combining marks removed, case folded.
[[nodiscard]] QString fold(const QString &text);
[[nodiscard]] bool foldedEquals(const QString &a, const QString &b);

[[nodiscard]] QString nfc(const QString &text);

[[nodiscard]] int graphemeCount(const QString &text);
// The first `count` grapheme clusters (the whole text when it has fewer).
[[nodiscard]] QString graphemePrefix(const QString &text, int count);
// The last `count` grapheme clusters (the whole text when it has fewer).
[[nodiscard]] QString graphemeSuffix(const QString &text, int count);

// Trims Unicode space separators and tab only, not line breaks.
[[nodiscard]] QString trimSpacesAndTabs(const QString &text);
// Trims white space and line breaks (as a blank-text test needs).
[[nodiscard]] QString trimWhitespaceAndNewlines(const QString &text);
[[nodiscard]] bool isBlank(const QString &text);

} // namespace TextKit
