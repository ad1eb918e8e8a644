/*
 * Sorts one line into a row kind by testing its trimmed start against fixed prefixes; the first
 * match wins and what follows it is the text. A line with no known prefix, such as "#### x", stays
 * a paragraph, hashes included.
 */
#include "ui/notes/NoteBlock.h"

#include "Core/base/TextKit.h"

std::optional<NoteBlock> NoteBlock::parse(const QString &line)
{
    const QString trimmed = TextKit::trimSpacesAndTabs(line);
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto after = [&trimmed](qsizetype n) { return trimmed.mid(n); };
    if (trimmed.startsWith(u"### "))
        return NoteBlock{Kind::subheading, false, after(4)};
    if (trimmed.startsWith(u"## "))
        return NoteBlock{Kind::heading, false, after(3)};
    if (trimmed.startsWith(u"# "))
        return NoteBlock{Kind::title, false, after(2)};
    // Both to-do tests must come before the bullet test, because a to-do also starts with "- ".
    if (trimmed.startsWith(u"- [ ] "))
        return NoteBlock{Kind::todo, false, after(6)};
    // The prefix is ASCII, so comparing it without case is the lowercased test.
    if (trimmed.startsWith(u"- [x] ", Qt::CaseInsensitive))
        return NoteBlock{Kind::todo, true, after(6)};
    if (trimmed.startsWith(u"- ") || trimmed.startsWith(u"* "))
        return NoteBlock{Kind::bullet, false, after(2)};
    return NoteBlock{Kind::paragraph, false, trimmed};
}
