#pragma once

#include <QString>

// A note's Markdown as the HTML fragment of its published web copy.
namespace NoteHTML {

// No document wrapper: headings, lists and paragraphs only, with escaped text.
[[nodiscard]] QString body(const QString &markdown);

// Wraps the text between every pair of `marker`s in <tag>…</tag>. A marker left without a
// partner is written as `unpaired` (the marker itself when that is empty).
[[nodiscard]] QString replacePairs(
    const QString &text, const QString &marker, const QString &tag, const QString &unpaired = {});

} // namespace NoteHTML
