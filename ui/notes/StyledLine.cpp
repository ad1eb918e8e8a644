#include "ui/notes/StyledLine.h"

#include "ui/notes/InlineMarkdown.h"

#include "Core/base/TextKit.h"

#include <algorithm>

StyledLine::StyledLine(InlineRuns runs, QList<SearchHighlight::Range> marks)
    : m_runs(std::move(runs))
    , m_marks(std::move(marks))
{
}

namespace {

bool isAscii(const QString &text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

// Where the terms are in the text a person sees, not in the Markdown, so that marks never
// cover markers. The places are mapped back from the folded text character by character, which
// costs a folding per character: a line is first folded whole, as folding works character by
// character, and only a line that holds a term is looked through.
QList<SearchHighlight::Range> marksIn(const QString &plain, const QStringList &terms)
{
    if (terms.isEmpty() || plain.isEmpty())
        return {};
    const QString folded = isAscii(plain) ? plain.toLower() : TextKit::fold(plain);
    const bool holds
        = std::ranges::any_of(terms, [&](const QString &term) { return !term.isEmpty() && folded.contains(term); });
    return holds ? SearchHighlight::ranges(terms, plain) : QList<SearchHighlight::Range>();
}

} // namespace

StyledLine StyledLine::make(const QString &markdown, const QStringList &terms)
{
    InlineRuns runs = InlineMarkdown::parse(markdown);
    QList<SearchHighlight::Range> marks = marksIn(InlineMarkdown::plain(runs), terms);
    return StyledLine(std::move(runs), std::move(marks));
}

StyledLine StyledLine::marked(const QStringList &terms) const
{
    return StyledLine(m_runs, marksIn(text(), terms));
}

QString StyledLine::text() const
{
    return InlineMarkdown::plain(m_runs);
}
