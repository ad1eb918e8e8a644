// The inline Markdown of a note row. Beyond not failing: the runs are those of the reader
// before its scans were made linear; no tag or entity of the line becomes style or text of
// its own (a line without Markdown's marks reads as itself, unstyled); a run links only to a
// safe address; and a short line stretched to 40,000 characters is read in a few seconds at
// most, sanitizers and all.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/InlineMarkdownReference.h"
#include "ui/notes/InlineMarkdown.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>

namespace {

// The line without the closing marks the reader adds to bidirectional runs left open.
QString withoutAddedClosers(QString text)
{
    while (!text.isEmpty() && (text.back() == QChar(0x202C) || text.back() == QChar(0x2069)))
        text.chop(1);
    return text;
}

bool hasMarks(const QString &line)
{
    for (const QChar c : line)
        if (QStringView(u"*_~`[]!\\<").contains(c))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = Fuzz::text(data, size);
    const InlineRuns runs = InlineMarkdown::parse(line);
    // The reference scans ahead from every bracket: only lines it reads quickly.
    if (line.size() <= 2048 && runs != InlineMarkdownReference::parse(line))
        Fuzz::fail("inline-markdown", "the runs differ from the plain reader's", line);
    for (const InlineRun &run : runs)
        if (!run.link.isEmpty() && !InlineMarkdown::isSafeLink(run.link))
            Fuzz::fail("inline-markdown", "a link to an address that is not safe", run.link);
    if (!hasMarks(line)) {
        if (runs.size() > 1 || (runs.size() == 1 && !runs.front().sameStyle(InlineRun{}))
            || withoutAddedClosers(InlineMarkdown::plain(runs)) != withoutAddedClosers(line))
            Fuzz::fail("inline-markdown", "a line without marks did not read as itself", line);
    }

    // A short line repeated to 40,000 characters: runs of brackets, backticks and link tails.
    // Read in one pass this takes well under a second even with the sanitizers; a scan ahead
    // from each of them, minutes.
    if (!line.isEmpty() && size <= 12) {
        QString stretched;
        while (stretched.size() < 40000)
            stretched += line;
        QElapsedTimer timer;
        timer.start();
        (void)InlineMarkdown::parse(stretched);
        if (timer.elapsed() > 3000)
            Fuzz::fail("inline-markdown", "40,000 characters took more than three seconds", line);
    }
    return 0;
}
