// The inline Markdown reader as it was before its scans were made linear, kept to check that
// the linear one gives the same runs on any line.
#include "tests/fuzz/InlineMarkdownReference.h"

#include "ui/notes/InlineMarkdown.h"

#include <QUrl>

#include <array>
#include <optional>

namespace {

// Reads one line of inline Markdown into styled runs in two passes. The first cuts the line into
// nodes in text order: literal text gathered in a buffer, code spans, links, and runs of emphasis
// marks whose ability to open or close is judged from their neighbours. The second pairs those
// marks and styles the nodes between each pair, after which unspent marks become text. A link's
// label goes through a parser of its own with links off. At the end empty nodes are dropped,
// neighbours of one style are joined and open bidirectional marks are closed.
struct Node {
    QString text;
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool strike = false;
    QString link;
    // A run of "*", "_" or "~" that may still open or close emphasis.
    bool delimiter = false;
    // Stays set once the node stops being a delimiter, so that finished() can still rebuild the
    // text from the marks left.
    char16_t mark = 0;
    // Marks not yet spent on a pair; `original` keeps the full length, which the modulo 3 rule
    // needs even after some are spent.
    int count = 0;
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
};

bool isAsciiPunctuation(char16_t c)
{
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') || (c >= u'{' && c <= u'~');
}

// A position outside the text reads as a space, so the start and end of a line count as whitespace
// when a run of marks is judged. A lone surrogate comes back as its own value.
char32_t codePointAt(const QString &text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return U' ';
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

char32_t codePointBefore(const QString &text, qsizetype i)
{
    if (i <= 0)
        return U' ';
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

bool isSpace(char32_t c)
{
    return QChar::isSpace(c);
}

// Punctuation and symbols, as the emphasis rules count them.
bool isPunctuation(char32_t c)
{
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

qsizetype runLength(const QString &text, qsizetype at, QChar c)
{
    qsizetype end = at;
    while (end < text.size() && text.at(end) == c)
        ++end;
    return end - at;
}

// The end (past the closing run) of the code span whose opening run of `n` backticks starts
// at `at`, or none when no run of exactly `n` follows.
std::optional<qsizetype> codeSpanEnd(const QString &text, qsizetype at, qsizetype n)
{
    // For "``a`b``" with n = 2 the scan starts at 2, passes over the single backtick at 3, finds
    // the pair at 5 and returns 7.
    qsizetype i = at + n;
    while (i < text.size()) {
        if (text.at(i) != u'`') {
            ++i;
            continue;
        }
        const qsizetype run = runLength(text, i, u'`');
        if (run == n)
            return i + run;
        // The run is skipped whole; stepping by one would let the tail of a longer run pass for a
        // run of exactly `n`.
        i += run;
    }
    return std::nullopt;
}

QString codeContent(const QString &inner)
{
    const bool allSpaces = std::all_of(inner.begin(), inner.end(), [](QChar c) { return c == u' '; });
    // One space goes from each side, which lets a span begin or end with a backtick: " `a` "
    // becomes "`a`". Content made of spaces alone is kept as it is.
    if (inner.size() >= 2 && inner.startsWith(u' ') && inner.endsWith(u' ') && !allSpaces)
        return inner.mid(1, inner.size() - 2);
    return inner;
}

QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after the backslash is added at once and not looked at again, so two
        // backslashes give one. Before a letter, or at the end of the text, the backslash stays.
        if (text.at(i) == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text.at(i + 1).unicode()))
            ++i;
        out += text.at(i);
    }
    return out;
}

struct LinkParts {
    qsizetype labelStart = 0;
    qsizetype labelEnd = 0;
    QString destination;
    qsizetype end = 0; // past ")"
};

// The inline link "[label](destination "title")" whose "[" is at `at`.
std::optional<LinkParts> parseLink(const QString &text, qsizetype at)
{
    int depth = 0;
    qsizetype i = at;
    qsizetype close = -1;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'\\') {
            // May step past the end after a final backslash; the loop condition and the later
            // bounds checks allow for that.
            i += 2;
            continue;
        }
        if (c == u'`') {
            const qsizetype n = runLength(text, i, u'`');
            // Brackets inside a code span do not count towards the label. A backtick run that
            // nothing closes is stepped over as text.
            i = codeSpanEnd(text, i, n).value_or(i + n);
            continue;
        }
        if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            // In "[a [b] c](d)" the depth goes 1, 2, 1, 0, so the label ends at the bracket at 8
            // and not at the one at 5. `at` must be on a "[", or the depth would start below zero.
            if (--depth == 0) {
                close = i;
                break;
            }
        }
        ++i;
    }
    // The "(" has to follow the label directly; a space between them makes it no link.
    if (close < 0 || close + 1 >= text.size() || text.at(close + 1) != u'(')
        return std::nullopt;

    LinkParts parts{at + 1, close, {}, 0};
    i = close + 2;
    const auto skipSpaces = [&] {
        while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
            ++i;
    };
    skipSpaces();
    if (i < text.size() && text.at(i) == u'<') {
        const qsizetype start = ++i;
        while (i < text.size() && text.at(i) != u'>' && text.at(i) != u'<') {
            i += text.at(i) == u'\\' ? 2 : 1;
        }
        if (i >= text.size() || text.at(i) != u'>')
            return std::nullopt;
        parts.destination = unescaped(QStringView(text).mid(start, i - start));
        ++i;
    } else {
        const qsizetype start = i;
        int parens = 0;
        while (i < text.size()) {
            const QChar c = text.at(i);
            if (c == u'\\' && i + 1 < text.size()) {
                i += 2;
                continue;
            }
            if (c.isSpace() || c.category() == QChar::Other_Control)
                break;
            if (c == u'(') {
                ++parens;
            } else if (c == u')') {
                // Balanced parentheses belong to the address: in "[x](a(b)c)" the first ")" brings
                // the count back to 0 and the second ends the destination, "a(b)c".
                if (parens == 0)
                    break;
                --parens;
            }
            ++i;
        }
        if (parens != 0)
            return std::nullopt;
        parts.destination = unescaped(QStringView(text).mid(start, i - start));
    }
    skipSpaces();
    // The title is only checked for its closing mark and passed over; no part of it is kept.
    if (i < text.size() && (text.at(i) == u'"' || text.at(i) == u'\'' || text.at(i) == u'(')) {
        const QChar opener = text.at(i);
        const QChar closer = opener == u'(' ? QChar(u')') : opener;
        ++i;
        while (i < text.size() && text.at(i) != closer)
            i += text.at(i) == u'\\' ? 2 : 1;
        if (i >= text.size())
            return std::nullopt;
        ++i;
        skipSpaces();
    }
    if (i >= text.size() || text.at(i) != u')')
        return std::nullopt;
    parts.end = i + 1;
    return parts;
}

struct Autolink {
    QString shown;
    QString address;
    qsizetype end = 0;
};

// "<scheme:…>" or "<name@host>" starting at `at`.
std::optional<Autolink> parseAutolink(const QString &text, qsizetype at)
{
    qsizetype i = at + 1;
    while (i < text.size() && text.at(i) != u'>' && text.at(i) != u'<' && !text.at(i).isSpace()
        && text.at(i).category() != QChar::Other_Control)
        ++i;
    if (i >= text.size() || text.at(i) != u'>' || i == at + 1)
        return std::nullopt;
    const QString inner = text.mid(at + 1, i - at - 1);
    const qsizetype colon = inner.indexOf(u':');
    // A colon at index 2 to 32 means a scheme of 2 to 32 characters, so "c:x" is no autolink. The
    // length test also guards inner.at(0) when there is no colon.
    bool scheme = colon >= 2 && colon <= 32 && inner.at(0).isLetter() && inner.at(0).unicode() < 0x80;
    for (qsizetype k = 1; scheme && k < colon; ++k) {
        const char16_t c = inner.at(k).unicode();
        scheme = c < 0x80 && (QChar(c).isLetterOrNumber() || c == u'+' || c == u'.' || c == u'-');
    }
    if (scheme)
        return Autolink{inner, inner, i + 1};
    const qsizetype at_ = inner.indexOf(u'@');
    // An e-mail address needs exactly one "@", neither first nor last, and no backslash.
    if (at_ > 0 && at_ < inner.size() - 1 && !inner.contains(u'\\') && inner.indexOf(u'@', at_ + 1) < 0)
        return Autolink{inner, QStringLiteral("mailto:") + inner, i + 1};
    return std::nullopt;
}

// Good for one line and one call of finished(), since nodes and buffer are not reset. With links
// off, "[" and "<" are plain text, which keeps a link from holding another; images are still
// dropped.
class Parser
{
public:
    Parser(const QString &text, bool links)
        : m_text(text)
        , m_links(links)
    {
    }

    QList<Node> run()
    {
        qsizetype i = 0;
        while (i < m_text.size()) {
            const QChar c = m_text.at(i);
            if (c == u'\\' && i + 1 < m_text.size() && isAsciiPunctuation(m_text.at(i + 1).unicode())) {
                m_buffer += m_text.at(i + 1);
                i += 2;
            } else if (c == u'`') {
                const qsizetype n = runLength(m_text, i, u'`');
                if (const auto end = codeSpanEnd(m_text, i, n)) {
                    flush();
                    Node node;
                    // Takes what lies between the two backtick runs: for "``a`b``" that is 7 - 2 -
                    // 0 - 2 = 3 characters from index 2.
                    node.text = codeContent(m_text.mid(i + n, *end - n - i - n));
                    node.code = true;
                    m_nodes.append(node);
                    i = *end;
                } else {
                    // The whole run becomes text, so that its later backticks are not tried as a
                    // shorter opening run.
                    m_buffer += m_text.mid(i, n);
                    i += n;
                }
            } else if (c == u'*' || c == u'_' || c == u'~') {
                i = delimiterRun(i);
            } else if (c == u'!' && i + 1 < m_text.size() && m_text.at(i + 1) == u'[') {
                if (const auto link = parseLink(m_text, i + 1)) {
                    i = link->end; // images are never shown, nor their address fetched
                } else {
                    m_buffer += c;
                    ++i;
                }
            } else if (c == u'[' && m_links) {
                if (const auto link = parseLink(m_text, i)) {
                    flush();
                    const QString label = m_text.mid(link->labelStart, link->labelEnd - link->labelStart);
                    // An unsafe address is emptied but the label is still shown, as text that
                    // leads nowhere.
                    const QString address
                        = InlineMarkdown::isSafeLink(link->destination) ? link->destination : QString();
                    Parser inner(label, false);
                    // These nodes come back with their delimiter flag cleared, so emphasis around
                    // the link can style them but cannot pair with a mark inside the label.
                    for (Node node : inner.finished()) {
                        node.link = address;
                        m_nodes.append(node);
                    }
                    i = link->end;
                } else {
                    m_buffer += c;
                    ++i;
                }
            } else if (c == u'<' && m_links) {
                if (const auto link = parseAutolink(m_text, i)) {
                    flush();
                    Node node;
                    // The address is shown as written; escapes and emphasis marks in it are not
                    // read.
                    node.text = link->shown;
                    node.link = InlineMarkdown::isSafeLink(link->address) ? link->address : QString();
                    m_nodes.append(node);
                    i = link->end;
                } else {
                    m_buffer += c;
                    ++i;
                }
            } else {
                m_buffer += c;
                ++i;
            }
        }
        flush();
        return m_nodes;
    }

    // The nodes with emphasis resolved and every delimiter left as literal text.
    QList<Node> finished()
    {
        run();
        resolveEmphasis();
        for (Node &node : m_nodes) {
            if (node.delimiter || node.mark) {
                // Only unspent marks are shown: "***a**" spends two of the three openers and
                // leaves "*" before a bold "a". A fully spent run becomes empty text, which
                // parse() drops.
                node.text = QString(node.count, QChar(node.mark));
                node.delimiter = false;
            }
        }
        return m_nodes;
    }

private:
    // Has to run before any other node is appended, or the buffered text would land after it.
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        Node node;
        node.text = m_buffer;
        m_nodes.append(node);
        m_buffer.clear();
    }

    qsizetype delimiterRun(qsizetype at)
    {
        const QChar c = m_text.at(at);
        const qsizetype n = runLength(m_text, at, c);
        // One or two tildes may strike text through; three or more are literal and never reach the
        // pairing.
        if (c == u'~' && n > 2) {
            m_buffer += m_text.mid(at, n);
            return at + n;
        }
        const char32_t before = codePointBefore(m_text, at);
        const char32_t after = codePointAt(m_text, at + n);
        // A run can open when text follows it and close when text precedes it. In "a * b" there is
        // a space on both sides, so the mark does neither and stays literal.
        const bool leftFlanking
            = !isSpace(after) && (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
        const bool rightFlanking
            = !isSpace(before) && (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
        flush();
        Node node;
        node.delimiter = true;
        node.mark = c.unicode();
        node.count = int(n);
        node.original = int(n);
        // An underscore within a word flanks on both sides and has no punctuation beside it, so it
        // neither opens nor closes: "snake_case" keeps its mark.
        if (c == u'_') {
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        node.text = m_text.mid(at, n);
        m_nodes.append(node);
        return at + n;
    }

    static int markIndex(char16_t mark) { return mark == u'*' ? 0 : mark == u'_' ? 1 : 2; }

    void resolveEmphasis()
    {
        // The lowest position an opener search may still reach, per mark, closer's ability
        // to open and length modulo 3, so that unmatched runs are not searched again.
        std::array<qsizetype, 18> bottom;
        bottom.fill(-1);
        for (qsizetype c = 0; c < m_nodes.size(); ++c) {
            // One closer may pair more than once: "***a***" first spends two marks for bold, then
            // the last one for italic.
            while (m_nodes[c].delimiter && m_nodes[c].canClose && m_nodes[c].count > 0) {
                Node &closer = m_nodes[c];
                // Gives 0 to 17, the size of `bottom`. An underscore run of length 4 that can also
                // open gets 1 * 6 + 3 + 1 = 10.
                const int key = markIndex(closer.mark) * 6 + (closer.canOpen ? 3 : 0) + closer.original % 3;
                qsizetype o = c - 1;
                for (; o > bottom[size_t(key)]; --o) {
                    const Node &opener = m_nodes[o];
                    if (!opener.delimiter || opener.mark != closer.mark || !opener.canOpen || opener.count == 0)
                        continue;
                    if (closer.mark == u'~') {
                        // Tildes pair only with a run of equal length, so "~~a~" strikes nothing.
                        if (opener.count == closer.count)
                            break;
                        continue;
                    }
                    // In "*a**b*" the inner run can both open and close, and 1 + 2 is divisible by
                    // 3, so it pairs with neither outer mark. The outer two pair with each other
                    // and "a**b" becomes italic.
                    const bool oddMatch = (opener.canClose || closer.canOpen)
                        && (opener.original + closer.original) % 3 == 0
                        && !(opener.original % 3 == 0 && closer.original % 3 == 0);
                    if (!oddMatch)
                        break;
                }
                if (o <= bottom[size_t(key)]) {
                    // Stops at c - 1 and not at c, because this run may itself open for a later
                    // closer with the same key.
                    bottom[size_t(key)] = c - 1;
                    break;
                }
                Node &opener = m_nodes[o];
                const int use = closer.mark == u'~' ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
                // Mark runs between the pair are styled too, since what is left of them turns into
                // text later.
                for (qsizetype k = o + 1; k < c; ++k) {
                    Node &inside = m_nodes[k];
                    if (closer.mark == u'~')
                        inside.strike = true;
                    else if (use == 2)
                        inside.bold = true;
                    else
                        inside.italic = true;
                    inside.delimiter = false; // what was left open inside stays literal
                }
                opener.count -= use;
                closer.count -= use;
            }
        }
    }

    // Held by reference: the string must outlive the parser, as the local `label` does in run().
    const QString &m_text;
    bool m_links;
    QString m_buffer;
    QList<Node> m_nodes;
};

bool isEmbedding(char16_t c)
{
    return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E;
}

bool isIsolate(char16_t c)
{
    return c == 0x2066 || c == 0x2067 || c == 0x2068;
}

// Closes the embeddings, overrides and isolates the text leaves open.
QString balancedBidi(const QString &text)
{
    QList<char16_t> open;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isEmbedding(c) || isIsolate(c)) {
            open.append(c);
        } else if (c == 0x202C) {
            // Ends only the innermost opening, and only if that is an embedding or override; with
            // an isolate innermost it closes nothing.
            if (!open.isEmpty() && isEmbedding(open.last()))
                open.removeLast();
        } else if (c == 0x2069) {
            // A pop of an isolate also ends the embeddings opened inside it.
            const auto isolate = std::find_if(open.rbegin(), open.rend(), isIsolate);
            // base() points one past the isolate found, so std::prev gives the isolate itself, and
            // it is removed with all that was opened after it.
            if (isolate != open.rend())
                open.erase(std::prev(isolate.base()), open.end());
        }
    }
    if (open.isEmpty())
        return text;
    QString out = text;
    // Innermost first: U+202A followed by U+2067 gets U+2069 and then U+202C.
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        out += QChar(isIsolate(*it) ? char16_t(0x2069) : char16_t(0x202C));
    return out;
}

} // namespace

namespace InlineMarkdownReference {

InlineRuns parse(const QString &text)
{
    InlineRuns runs;
    Parser parser(text, true);
    for (const Node &node : parser.finished()) {
        if (node.text.isEmpty())
            continue;
        InlineRun run{node.text, node.bold, node.italic, node.code, node.strike, node.link};
        if (!runs.isEmpty() && runs.last().sameStyle(run))
            runs.last().text += run.text;
        else
            runs.append(std::move(run));
    }
    // Done once the nodes are joined, so a mark opened in one node and closed in the next of the
    // same run gets no second closer.
    for (InlineRun &run : runs)
        run.text = balancedBidi(run.text);
    return runs;
}

} // namespace InlineMarkdownReference
