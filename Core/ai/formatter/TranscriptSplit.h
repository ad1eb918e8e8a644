#pragma once

#include <QString>
#include <QStringList>

// How the transcript formatter cuts a raw transcript into the pieces it sends: plain text
// work of its own, apart from the AI, so that any transcript can be tried on it.
namespace TranscriptSplit {

// A sentence end is looked for among this many last words of a piece.
inline constexpr int lookBack = 250;

// Pieces of at most `maxWords` words (at least 1), each but the last ending at the last
// sentence end among its last `lookBack` words when there is one; the words of a piece are
// joined by one space. A text that fits comes back unchanged; a text without words gives none.
[[nodiscard]] QStringList pieces(const QString &text, int maxWords);
// The number of runs of characters that are not white space.
[[nodiscard]] int wordCount(const QString &text);
// Those runs, in order.
[[nodiscard]] QStringList words(const QString &text);

} // namespace TranscriptSplit
