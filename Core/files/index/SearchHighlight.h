#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Emphasis for search results, without any GUI type: views turn the runs, the escaped
// styled text or the ranges into their own formatting. Note text never reaches a view as
// rich text unless it went through escapedSnippet().
namespace SearchHighlight {

// One piece of a snippet; `marked` for a word the search matched.
struct Run {
    QString text;
    bool marked = false;

    friend bool operator==(const Run &, const Run &) = default;
};

// A range of a text in UTF-16 code units, always on character boundaries.
struct Range {
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const Range &, const Range &) = default;
};

// The snippet of the full-text index without its marks (U+2068 … U+2069): the text between
// a pair is one marked run. An opening mark without a closing one is dropped and the rest
// stays plain; a closing mark without an opening one stays in the text.
[[nodiscard]] QList<Run> snippetRuns(const QString &snippet);

// A note's text as the index keeps it: its own U+2068 and U+2069 become spaces (both
// separate words anyway), so that every mark in a snippet is one the index put there.
[[nodiscard]] QString indexedText(const QString &text);

// The same as styled text for a view: every run HTML-escaped, each marked run wrapped in
// <b><font color="tint">…</font></b>. A tint that is not "#" and 3, 6 or 8 hex digits is left
// out, so the marked runs are only bold.
[[nodiscard]] QString escapedSnippet(const QString &snippet, const QString &tint);

// The search text's words of 2 or more characters, folded, in order, duplicates kept.
[[nodiscard]] QStringList terms(const QString &from);

// Where a background goes: every occurrence of every term (terms from terms()) in the text,
// compared folded; per term in order, occurrences of one term never overlap. Positions are
// mapped back character by character, so a letter that folds into two stays exact.
[[nodiscard]] QList<Range> ranges(const QStringList &terms, const QString &text);

} // namespace SearchHighlight
