#include "ui/notes/StyledLine.h"

#include "ui/notes/InlineMarkdown.h"

StyledLine::StyledLine(InlineRuns runs, QList<SearchHighlight::Range> marks)
    : m_runs(std::move(runs))
    , m_marks(std::move(marks))
{
}

StyledLine StyledLine::make(const QString &markdown, const QStringList &terms)
{
    InlineRuns runs = InlineMarkdown::parse(markdown);
    // Found on the text a person sees, not on the Markdown, so marks never cover markers;
    // the places are mapped back from the folded text character by character.
    QList<SearchHighlight::Range> marks = terms.isEmpty() ? QList<SearchHighlight::Range>()
                                                          : SearchHighlight::ranges(terms, InlineMarkdown::plain(runs));
    return StyledLine(std::move(runs), std::move(marks));
}

QString StyledLine::text() const
{
    return InlineMarkdown::plain(m_runs);
}
