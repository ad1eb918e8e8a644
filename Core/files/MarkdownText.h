#pragma once

#include <QString>

// Markdown of notes turned into plain text, and the to-do box toggle. Pure functions,
// safe on any thread.
namespace MarkdownText {

// One line of Markdown (an action, a decision, a title) as plain text.
[[nodiscard]] QString plain(const QString &markdown);

// A whole Markdown text as plain text, line by line, keeping the line structure.
[[nodiscard]] QString plainText(const QString &markdown);

// The text with the check box of line `index` (0-based, lines split at "\n") flipped;
// unchanged when the index is out of range or the line holds no box.
[[nodiscard]] QString toggledTodo(const QString &text, qsizetype index);

} // namespace MarkdownText
