#include "Core/files/SafeFileName.h"

#include "Core/base/TextKit.h"

#include <gtest/gtest.h>

namespace {

QString q(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(SafeFileNameTest, MakeCleansTitles)
{
    struct Case {
        const char16_t *title;
        const char16_t *name;
    };
    const Case cases[] = {
        {u"Riunione: budget/Q3?", u"Riunione budgetQ3"},
        {u"   ", u"Nota"},
        {u"/:\\?%*|\"<>", u"Nota"},
        {u"  uno \t\n  due  ", u"uno due"},
        {u"Fine.", u"Fine."},
        // Control characters go; those that are white space separate words.
        {u"a\u0001b\u007Fc\u001Fd", u"abcd"},
        {u"riga\r\nnuova", u"riga nuova"},
        // A leading dot would make a hidden file.
        {u".profilo", u"profilo"},
        {u" .. . nascosto", u"nascosto"},
        {u"...", u"Nota"},
        {u"v1.2 note", u"v1.2 note"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(q(c.title).toStdString());
        EXPECT_EQ(SafeFileName::make(q(c.title), 60), q(c.name));
    }
}

TEST(SafeFileNameTest, MakeShortensLongTitles)
{
    // Exactly 60 characters, ending in a full stop: kept whole.
    const QString sixty = QString(59, u'a') + u'.';
    EXPECT_EQ(SafeFileName::make(sixty, 60), sixty);

    // A short qualifier after " · " survives the cut.
    const QString tail = QStringLiteral(" \u00B7 Cliente Rossi");
    ASSERT_EQ(TextKit::graphemeCount(tail), 16);
    const QString head = QStringLiteral("Revisione trimestrale, budget e piano assunzioni reparto");
    const QString title = head + tail;
    ASSERT_GT(TextKit::graphemeCount(title), 60);
    const QString name = SafeFileName::make(title, 60);
    EXPECT_TRUE(name.endsWith(tail)) << name.toStdString();
    EXPECT_EQ(name, QStringLiteral("Revisione trimestrale, budget e piano") + tail);
    EXPECT_LE(TextKit::graphemeCount(name), 60);

    // A qualifier of 25 characters is not kept.
    const QString longTail = QStringLiteral(" \u00B7 Cliente Rossi e Bianco");
    ASSERT_EQ(TextKit::graphemeCount(longTail), 25);
    const QString cutWhole = SafeFileName::make(head + longTail, 60);
    EXPECT_FALSE(cutWhole.endsWith(longTail));
    EXPECT_LE(TextKit::graphemeCount(cutWhole), 60);
    EXPECT_EQ(cutWhole, QStringLiteral("Revisione trimestrale, budget e piano assunzioni reparto"));

    // Fewer than 12 characters would remain for the head: the whole title is cut instead.
    const QString smallLimit = SafeFileName::make(QStringLiteral("Riunione lunga di prova \u00B7 Cliente Rossi"), 27);
    EXPECT_EQ(smallLimit, QStringLiteral("Riunione lunga di prova"));

    // Emoji count as one character each.
    const QString emoji = QString(70, u'x').replace(0, 1, QStringLiteral("\U0001F44D\U0001F3FD"));
    EXPECT_EQ(TextKit::graphemeCount(SafeFileName::make(emoji, 60)), 60);

    // One long word is cut inside the word.
    EXPECT_EQ(SafeFileName::make(QString(80, u'z'), 60), QString(60, u'z'));
}

TEST(SafeFileNameTest, CutAtWordBoundaries)
{
    struct Case {
        const char16_t *text;
        int length;
        const char16_t *cut;
    };
    const Case cases[] = {
        {u"alpha beta gamma", 12, u"alpha beta"},
        {u"alpha beta gamma", 10, u"alpha beta"},
        {u"alpha beta gamma", 3, u"alp"},
        {u"Piano, revisione", 7, u"Piano"},
        {u"Piano \u2013 (revisione", 9, u"Piano"},
        {u"Nota \u00AB", 20, u"Nota"},
        {u"L\u2019", 20, u"L"},
        {u"abc", 0, u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(q(c.text).toStdString());
        EXPECT_EQ(SafeFileName::cut(q(c.text), c.length), q(c.cut));
    }
}

} // namespace
