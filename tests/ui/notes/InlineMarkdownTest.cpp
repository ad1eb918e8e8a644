/*
 * Checks how InlineMarkdown::parse() cuts one line into runs, each with its text, style flags and
 * link, and how StyledTextFormatter::fill() puts such a line into a QTextDocument. The tables
 * compare strings: shape() writes the runs back in one fixed notation, so a row shows text, styles
 * and addresses at once. Where that notation would be ambiguous or too coarse, the tests look at
 * the runs themselves. The formatter test walks the finished document by fragment and gathers what
 * is linked, marked and bold.
 */
#include "ui/notes/InlineMarkdown.h"
#include "ui/notes/StyledLine.h"
#include "ui/notes/StyledTextFormatter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "tests/ai/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The runs as one readable text: "*…*" italic, "**…**" bold, "~…~" struck, "`…`" code,
// "[…](address)" a link; plain text as it stands.
QString shape(const InlineRuns &runs)
{
    QString out;
    // Runs are wrapped one by one and not joined: "*a **b** c*" gives "*a *", "***b***" and "*
    // c*", which is why four stars meet in the expected text.
    for (const InlineRun &run : runs) {
        QString piece = run.text;
        if (run.code)
            piece = u'`' + piece + u'`';
        if (run.strike)
            piece = u'~' + piece + u'~';
        if (run.italic)
            piece = u'*' + piece + u'*';
        if (run.bold)
            piece = QStringLiteral("**") + piece + QStringLiteral("**");
        // An empty link stands for no link, so a label whose address was refused shows without
        // brackets.
        if (!run.link.isEmpty())
            piece = u'[' + piece + QStringLiteral("](") + run.link + u')';
        out += piece;
    }
    return out;
}

QString shapeOf(const char *markdown)
{
    return shape(InlineMarkdown::parse(QString::fromUtf8(markdown)));
}

struct Fragment {
    QString text;
    QTextCharFormat format;
};

// Qt starts a new fragment where the character format changes, so each entry has a single format
// throughout.
QList<Fragment> fragments(const QTextDocument &document)
{
    QList<Fragment> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            out.append(Fragment{it.fragment().text(), it.fragment().charFormat()});
    }
    return out;
}

} // namespace

TEST(InlineMarkdownTest, ReadsTheInlineStylesOfOneLine)
{
    // The right side is in shape()'s notation, not the source's: "_due_" reads "*due*" and
    // "~~via~~" reads "~via~". Code fenced by two backticks may hold a single one, and loses the
    // space next to each fence.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"plain text", "plain text"},
        {"Il **budget** è chiuso", "Il **budget** è chiuso"},
        {"*uno* e _due_", "*uno* e *due*"},
        {"__forte__ e ***entrambi***", "**forte** e ***entrambi***"},
        {"~~via~~ e ~anche~", "~via~ e ~anche~"},
        {"`a *b* c`", "`a *b* c`"},
        {"`` a ` b ``", "`a ` b`"},
        {"snake_case_name resta", "snake_case_name resta"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"**non chiuso", "**non chiuso"},
        {"*a **b** c*", "*a ****b**** c*"},
        {"[sito](https://example.com/a_b) fine", "[sito](https://example.com/a_b) fine"},
        {"[**forte** link](http://x.org)", "[**forte**](http://x.org)[ link](http://x.org)"},
        {"*[dentro](https://x.org)*", "[*dentro*](https://x.org)"},
        {"<https://x.org/p>", "[https://x.org/p](https://x.org/p)"},
        {"<anna@example.com>", "[anna@example.com](mailto:anna@example.com)"},
        {"[scrivi](mailto:anna@example.com)", "[scrivi](mailto:anna@example.com)"},
        {"[a](<https://x.org/a b>)", "a"}, // not a valid address: the text stays, unlinked
        {"[vuoto]()", "vuoto"},
        {"[solo testo] e (parentesi)", "[solo testo] e (parentesi)"},
        // Block markers a full parser would take away stay as written.
        {"3. terzo punto", "3. terzo punto"},
        {"2024. anno", "2024. anno"},
        {"> citazione", "> citazione"},
        {"+ più", "+ più"},
        {"---", "---"},
        {"#### quattro", "#### quattro"},
    };
    for (const auto &[markdown, expected] : cases)
        EXPECT_EQ(shapeOf(markdown), QString::fromUtf8(expected)) << markdown;
    // Compared as runs because shape() would print a literal star just like an italic mark. The
    // backslashes go, and the escaped characters stay in one run with the text around them.
    EXPECT_EQ(InlineMarkdown::parse(QStringLiteral("\\*letterale\\* \\`")),
        InlineRuns{InlineRun{QStringLiteral("*letterale* `")}});
}

TEST(InlineMarkdownTest, AHostileLineStaysTextAndOpensNothing)
{
    // Three outcomes: HTML stays as typed, a link with a refused address keeps its label alone,
    // and an image disappears with its description. The two spaces in "prima  dopo" are those that
    // stood on either side of the image.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"<img src=http://evil.example/x.png>", "<img src=http://evil.example/x.png>"},
        {"<a href=javascript:alert(1)>clic</a>", "<a href=javascript:alert(1)>clic</a>"},
        {"<b>grassetto</b> &lt;", "<b>grassetto</b> &lt;"},
        {"[clic](javascript:alert(1))", "clic"},
        {"[clic](JavaScript:alert(1))", "clic"},
        {"[file](file:///etc/passwd)", "file"},
        {"[dati](data:text/html;base64,PHNjcmlwdD4=)", "dati"},
        {"<javascript:alert(1)>", "javascript:alert(1)"},
        {"prima ![foto](http://evil.example/track.png) dopo", "prima  dopo"},
        {"[![foto](http://evil.example/t.png)](https://x.org)", ""},
        {"[x](http://)", "x"},
    };
    for (const auto &[markdown, expected] : cases)
        EXPECT_EQ(shapeOf(markdown), QString::fromUtf8(expected)) << markdown;

    // The scheme is matched whatever its case. A path without a scheme and a "mailto:" without a
    // recipient are both refused.
    EXPECT_TRUE(InlineMarkdown::isSafeLink(QStringLiteral("https://x.org")));
    EXPECT_TRUE(InlineMarkdown::isSafeLink(QStringLiteral("HTTP://x.org/a?b=c")));
    EXPECT_TRUE(InlineMarkdown::isSafeLink(QStringLiteral("mailto:a@b.it")));
    EXPECT_FALSE(InlineMarkdown::isSafeLink(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(InlineMarkdown::isSafeLink(QStringLiteral("/relative")));
    EXPECT_FALSE(InlineMarkdown::isSafeLink(QStringLiteral("mailto:")));
}

TEST(InlineMarkdownTest, DirectionMarksLeftOpenAreClosedAtTheEndOfTheirRun)
{
    // An override in bold text would otherwise reverse the rest of the line.
    const InlineRuns runs = InlineMarkdown::parse(QStringLiteral("**\u202Eevil** tail \u2067iso"));
    // ASSERT, since the lines below index both runs.
    ASSERT_EQ(runs.size(), 2);
    // U+202E is ended by U+202C, and the isolate U+2067 by U+2069: each opener gets its own kind
    // of closer, put at the end of the run that holds it.
    EXPECT_EQ(runs[0].text, QStringLiteral("\u202Eevil\u202C"));
    EXPECT_EQ(runs[1].text, QStringLiteral(" tail \u2067iso\u2069"));
    // Balanced marks and the isolate that ends an embedding inside it stay as written.
    const QString balanced = QStringLiteral("a \u202Bb\u202C \u2067c \u202Ad\u2069 e");
    // The embedding opened by U+202A has no U+202C of its own; the U+2069 after it ends both, so a
    // closer added here would be one too many.
    EXPECT_EQ(InlineMarkdown::plain(InlineMarkdown::parse(balanced)), balanced);
}

TEST(StyledTextFormatterTest, FillsTheDocumentWithPlainTextAndOurFormatsOnly)
{
    // The words to mark match regardless of case and inside other words: "budget" finds "Budget",
    // and "ui" finds the end of "qui". The carriage return at the end must come out as a space,
    // not as a second block.
    const StyledLine line = StyledLine::make(
        QStringLiteral(
            "<img src=http://evil.example/x.png> **Budget** [qui](https://x.org) [no](javascript:alert(1))\r"),
        {QStringLiteral("budget"), QStringLiteral("ui")});
    QTextDocument document;
    StyledTextFormatter::fill(document, line, {QColor(Qt::blue), StyledTextFormatter::defaultMarkColor(), 0});

    EXPECT_EQ(document.blockCount(), 1);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("<img src=http://evil.example/x.png> Budget qui no "));
    // toHtml() escapes a literal "<", so "<img" could appear in it only for a real image in the
    // document.
    EXPECT_FALSE(document.toHtml().contains(QStringLiteral("<img")));
    QStringList anchors;
    QStringList marked;
    QStringList bold;
    for (const Fragment &fragment : fragments(document)) {
        EXPECT_FALSE(fragment.format.isImageFormat());
        if (fragment.format.isAnchor())
            anchors << fragment.format.anchorHref();
        // A fragment without a background has no brush, which tells unmarked text from marked
        // text.
        if (fragment.format.background().style() != Qt::NoBrush) {
            EXPECT_EQ(fragment.format.background().color(), StyledTextFormatter::defaultMarkColor());
            marked << fragment.text;
        }
        if (fragment.format.fontWeight() == QFont::Bold)
            bold << fragment.text;
    }
    // One link, yet two anchors: the mark on "ui" splits "qui" into two fragments, and both must
    // keep the address.
    EXPECT_EQ(anchors, (QStringList{QStringLiteral("https://x.org"), QStringLiteral("https://x.org")}));
    EXPECT_EQ(marked, (QStringList{QStringLiteral("Budget"), QStringLiteral("ui")}));
    EXPECT_EQ(bold, QStringList{QStringLiteral("Budget")});
}

// Long runs of what once made the reader scan ahead from each of them read as they did: the
// brackets and backticks that open nothing stay text, and a link after them is still one.
TEST(InlineMarkdownTest, LongRunsOfOpenersStayTextAroundWhatTheyHold)
{
    const QString brackets(40000, u'[');
    // Brackets that open nothing are gathered into one run, not one run for each.
    EXPECT_EQ(InlineMarkdown::parse(brackets), (InlineRuns{InlineRun{brackets}}));

    // The inner parenthesis is never closed, so none of the 5000 addresses ends and the whole line
    // stays text.
    const QString tails = QString(QStringLiteral("[a](x (")).repeated(5000);
    EXPECT_EQ(InlineMarkdown::plain(InlineMarkdown::parse(tails)), tails);

    const InlineRuns linked = InlineMarkdown::parse(QString(20000, u'[') + QStringLiteral("[a](https://x.org) `b"));
    // Three runs: the idle brackets, the link, and the tail with its unclosed backtick. The last
    // "[" before the "a" belongs to the link, so exactly 20000 are left as text.
    ASSERT_EQ(linked.size(), 3);
    EXPECT_EQ(linked[0].text, QString(20000, u'['));
    EXPECT_EQ(linked[1].text, u"a"_qs);
    EXPECT_EQ(linked[1].link, u"https://x.org"_qs);
    EXPECT_EQ(linked[2].text, u" `b"_qs);
}
