#include "ui/notes/StyledLine.h"

#include "ui/notes/InlineMarkdown.h"

#include "Core/base/TextKit.h"
#include "Core/files/Timecode.h"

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

// Each time label of the text a run of its own, where it stands; a code span or a link keeps
// its text as written.
InlineRuns withTimes(InlineRuns runs)
{
    InlineRuns out;
    for (InlineRun &run : runs) {
        const QList<Timecode::Label> labels
            = run.code || !run.link.isEmpty() ? QList<Timecode::Label>() : Timecode::labels(run.text);
        if (labels.isEmpty()) {
            out.append(std::move(run));
            continue;
        }
        qsizetype at = 0;
        for (const Timecode::Label &label : labels) {
            if (label.start > at) {
                InlineRun before = run;
                before.text = run.text.mid(at, label.start - at);
                out.append(std::move(before));
            }
            InlineRun time = run;
            time.text = run.text.mid(label.start + 1, label.length - 2);
            time.time = label.seconds;
            out.append(std::move(time));
            at = label.start + label.length;
        }
        if (at < run.text.size()) {
            InlineRun after = run;
            after.text = run.text.mid(at);
            out.append(std::move(after));
        }
    }
    return out;
}

} // namespace

StyledLine StyledLine::make(const QString &markdown, const QStringList &terms)
{
    InlineRuns runs = withTimes(InlineMarkdown::parse(markdown));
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
