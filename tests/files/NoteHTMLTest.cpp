/*
 * Checks how note text in a small Markdown subset turns into HTML. Most cases go through body,
 * which takes the whole note and returns the finished markup with block tags and escaping. The
 * last test calls replacePairs directly with a marker and a tag, so pairing is seen there without
 * the surrounding paragraph.
 */
#include "Core/files/NoteHTML.h"

#include <gtest/gtest.h>

namespace {

// Reads up to the terminating zero, so a literal with a zero inside would be cut short.
QString q(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(NoteHTMLTest, BodyBuildsBlocks)
{
    struct Case {
        const char16_t *note;
        const char16_t *html;
    };
    // A marker counts only with its space and some text after it: "#Titolo" stays a paragraph, and
    // "- [ ]" has no text after the box, so it is a plain item that reads "[ ]".
    const Case cases[] = {
        {u"# Titolo\n- uno\n- due\n\nTesto", u"<h1>Titolo</h1><ul><li>uno</li><li>due</li></ul><p>Testo</p>"},
        {u"## Due\n### Tre", u"<h2>Due</h2><h3>Tre</h3>"},
        {u"Testo\n- [ ] aperta\n- [X] chiusa", u"<p>Testo</p><ul><li>\u2610 aperta</li><li>\u2611 chiusa</li></ul>"},
        {u"a < b & c", u"<p>a &lt; b &amp; c</p>"},
        {u"\"citato\" 'così'", u"<p>\"citato\" 'così'</p>"},
        {u"#Titolo", u"<p>#Titolo</p>"},
        {u"- [ ]", u"<ul><li>[ ]</li></ul>"},
        {u"* stella\n  - rientrato  ", u"<ul><li>stella</li><li>rientrato</li></ul>"},
        {u"- uno\n# Capo", u"<ul><li>uno</li></ul><h1>Capo</h1>"},
        {u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(q(c.note).toStdString());
        EXPECT_EQ(NoteHTML::body(q(c.note)), q(c.html));
    }
}

TEST(NoteHTMLTest, InlineEmphasisPairsAndLooseMarkers)
{
    struct Case {
        const char16_t *line;
        const char16_t *html;
    };
    // The expected results follow from pairing double asterisks first. In "***z***" the strong run
    // takes characters 0-1 and 4-5, which leaves one asterisk inside it and one outside, and those
    // two must not pair across the tag.
    const Case cases[] = {
        {u"Solo *una stella", u"<p>Solo *una stella</p>"},
        {u"**uno** e **due**", u"<p><strong>uno</strong> e <strong>due</strong></p>"},
        {u"*uno* e *due*", u"<p><em>uno</em> e <em>due</em></p>"},
        // A double asterisk left open stays as written, not an empty emphasis.
        {u"**uno** e **due** e **tre", u"<p><strong>uno</strong> e <strong>due</strong> e **tre</p>"},
        {u"solo **aperto", u"<p>solo **aperto</p>"},
        {u"**forte** e *lieve*", u"<p><strong>forte</strong> e <em>lieve</em></p>"},
        {u"**aperto e *lieve*", u"<p>**aperto e <em>lieve</em></p>"},
        // Tags nest: an emphasis pairs only within one strong run or outside all of them.
        {u"***z***", u"<p><strong>*z</strong>*</p>"},
        {u"*a**b*c**", u"<p>*a<strong>b*c</strong></p>"},
        {u"*a **b** c*", u"<p><em>a <strong>b</strong> c</em></p>"},
        {u"**a *b* c**", u"<p><strong>a <em>b</em> c</strong></p>"},
        {u"*a **b* c**", u"<p>*a <strong>b* c</strong></p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(q(c.line).toStdString());
        EXPECT_EQ(NoteHTML::body(q(c.line)), q(c.html));
    }
}

TEST(NoteHTMLTest, ReplacePairsKeepsAnOpenMarker)
{
    const QString marker = QStringLiteral("*");
    const QString tag = QStringLiteral("em");
    EXPECT_EQ(NoteHTML::replacePairs(QStringLiteral("a *b"), marker, tag), QStringLiteral("a *b"));
    EXPECT_EQ(NoteHTML::replacePairs(QStringLiteral("*a* *b"), marker, tag), QStringLiteral("<em>a</em> *b"));
    // Pairs are taken from the left, so of three markers the last one is left over.
    EXPECT_EQ(NoteHTML::replacePairs(QStringLiteral("*a* b*"), marker, tag), QStringLiteral("<em>a</em> b*"));
}

} // namespace
