// Notes as plain text and as the HTML of their published copy, and the to-do box toggle.
// Beyond not failing: the HTML holds only its own, properly nested tags and escaped text;
// toggling a line's box changes that line only, and toggling again gives it back.
#include "Core/files/MarkdownText.h"
#include "Core/files/NoteHTML.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QList>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// Reads the input as one note, runs it through the plain text, HTML and to-do box functions, and
// reports a broken rule through Fuzz::fail. The checks share nothing but the note, so their order
// does not matter. The HTML is walked once with a stack of open tags, while the toggle is tried
// line by line and compared with the note it started from.
void checkHtml(const QString &note)
{
    static const QStringList names{QStringLiteral("p"),
        QStringLiteral("h1"),
        QStringLiteral("h2"),
        QStringLiteral("h3"),
        QStringLiteral("ul"),
        QStringLiteral("li"),
        QStringLiteral("strong"),
        QStringLiteral("em")};
    const QString html = NoteHTML::body(note);
    QStringList open;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        // The walk jumps over each tag to its end, so a ">" met here stands in the text and should
        // have been escaped.
        if (c == u'>')
            Fuzz::fail("markdown", "a \">\" outside a tag", html);
        if (c == u'&') {
            const QStringView rest = QStringView(html).sliced(i);
            if (!rest.startsWith(u"&amp;") && !rest.startsWith(u"&lt;") && !rest.startsWith(u"&gt;"))
                Fuzz::fail("markdown", "an unescaped \"&\"", html);
            continue;
        }
        if (c != u'<')
            continue;
        const qsizetype end = html.indexOf(u'>', i);
        if (end < 0)
            Fuzz::fail("markdown", "a tag that does not close", html);
        const bool closing = html.at(i + 1) == u'/';
        // Takes everything up to the ">", so a tag with an attribute fails the name check as well.
        // For "</li>" the length is 4 - 2 = 2, giving "li".
        const QString name = html.mid(i + (closing ? 2 : 1), end - i - (closing ? 2 : 1));
        if (!names.contains(name))
            Fuzz::fail("markdown", "a tag the note did not ask for", html);
        if (!closing) {
            open.append(name);
        } else if (open.isEmpty() || open.takeLast() != name) {
            Fuzz::fail("markdown", "tags that do not nest", html);
        }
        i = end;
    }
    if (!open.isEmpty())
        Fuzz::fail("markdown", "a tag left open", html);
}

void checkToggle(const QString &note)
{
    const QStringList lines = note.split(u'\n');
    // Each toggle handles the whole note again; stopping at 16 lines bounds the work on long ones.
    for (qsizetype index = 0; index < qMin<qsizetype>(lines.size(), 16); ++index) {
        const QString once = MarkdownText::toggledTodo(note, index);
        // An unchanged note means the line had no box to toggle, which is allowed.
        if (once == note)
            continue;
        const QStringList changed = once.split(u'\n');
        // Equal counts let the loop below compare both lists by the same index.
        if (changed.size() != lines.size())
            Fuzz::fail("markdown", "a toggle changed the number of lines", once);
        for (qsizetype other = 0; other < lines.size(); ++other)
            if (other != index && changed.at(other) != lines.at(other))
                Fuzz::fail("markdown", "a toggle changed another line", once);
        // An upper-case X comes back lower-case; from then on two toggles are the identity.
        const QString twice = MarkdownText::toggledTodo(once, index);
        // "[X]" turns into "[ ]" and then "[x]", hence the comparison without case; the third
        // toggle must match the first exactly.
        if (twice.compare(note, Qt::CaseInsensitive) != 0 || MarkdownText::toggledTodo(twice, index) != once)
            Fuzz::fail("markdown", "toggling twice does not give the line back", lines.at(index));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString note = Fuzz::text(data, size);
    const QString plain = MarkdownText::plain(note);
    const QString plainText = MarkdownText::plainText(note);
    if (!Fuzz::isWellFormed(plain) || !Fuzz::isWellFormed(plainText))
        Fuzz::fail("markdown", "half of a surrogate pair in the plain text", note);
    // Lines may be joined or dropped in the plain text, but not added.
    if (plainText.count(u'\n') > note.count(u'\n'))
        Fuzz::fail("markdown", "the plain text has more lines than the note", note);
    checkHtml(note);
    checkToggle(note);
    return 0;
}
