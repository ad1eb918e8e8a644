#pragma once

#include <QString>
#include <QStringList>

// Search text cut into words: letters, marks and digits of any script stay inside a piece
// (so "perché" is one word); every other character separates pieces. No piece is empty or
// made of marks only.
namespace TermSplit {

// The one word rule, shared with the full-text index's tokenizer: a piece is a run of word
// characters holding at least one base (a letter or digit); marks alone make no word.
[[nodiscard]] bool isWordCharacter(char32_t c);
[[nodiscard]] bool isWordBase(char32_t c);

[[nodiscard]] QStringList pieces(const QString &text);

} // namespace TermSplit
