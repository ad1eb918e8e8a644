/*
 * Scores how alike two titles are by the tokens they share. split cuts a title into words once and
 * marks the content words; tokensOf and strongOf both read that list, and score counts the shared
 * tokens and how many of them are strong. The pieces in a Word are views into the title, so the
 * title must outlive them, while the lower-case forms are copies. The one shared state is the
 * stopword set, built on first use and only read afterwards.
 */
#include "Core/files/RelatedTitles.h"

#include "Core/base/TextKit.h"

#include <QVarLengthArray>

#include <algorithm>

namespace RelatedTitles {

namespace {

// Marks count as part of a word, so a letter followed by a separate combining accent does not
// split it.
bool isAlphanumeric(char32_t c)
{
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Calls `visit(codePoint)` for each code point; a lone surrogate is passed as it stands.
template <typename Visit> void forEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = text.at(i++).unicode();
        // The low half is consumed here too, so a valid pair reaches the visitor as one code
        // point.
        if (QChar::isHighSurrogate(c) && i < n && text.at(i).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text.at(i++).unicode());
        if (!visit(c))
            return;
    }
}

// Most titles are ASCII, which lower-cases by arithmetic, faster than the general mapping.
QString lowered(QStringView word)
{
    if (!std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return word.toString().toLower();
    QString out(word.size(), Qt::Uninitialized);
    std::transform(word.cbegin(), word.cend(), out.begin(), [](QChar c) {
        const char16_t u = c.unicode();
        return QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    });
    return out;
}

// Below U+0300 there are no combining marks and no surrogates: one code unit is one character,
// so most words are measured without the break iterator.
bool hasThreeCharacters(QStringView word)
{
    // A character takes at least one code unit, so fewer than three units can never make three
    // characters.
    if (word.size() < 3)
        return false;
    if (std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() < 0x300; }))
        return true;
    return TextKit::graphemeCount(word.toString()) >= 3;
}

// The visitor stops after the first code point; an empty word leaves the answer false.
bool startsUpper(QStringView word)
{
    bool upper = false;
    forEachCodePoint(word, [&upper](char32_t c) {
        upper = QChar::isUpper(c);
        return false;
    });
    return upper;
}

// Two upper-case letters anywhere are enough, so "PdF" counts as well as "PDF". The visit stops at
// the second one.
bool isAcronym(QStringView word)
{
    int upper = 0;
    forEachCodePoint(word, [&upper](char32_t c) { return !(QChar::isUpper(c) && ++upper >= 2); });
    return upper >= 2;
}

// The words of a title as pieces of it: a lone surrogate is no letter.
template <typename Piece> void forEachWord(QStringView text, Piece piece)
{
    // A start of -1 means that no word is open; `at` is the offset, in code units, of the code
    // point being visited.
    qsizetype start = -1;
    qsizetype at = 0;
    forEachCodePoint(text, [&](char32_t c) {
        if (isAlphanumeric(c)) {
            if (start < 0)
                start = at;
        } else if (start >= 0) {
            piece(text.sliced(start, at - start));
            start = -1;
        }
        // This must advance exactly as forEachCodePoint does, two units for a pair and one for a
        // lone surrogate, or the slices would drift from the words.
        at += QChar::requiresSurrogates(c) ? 2 : 1;
        return true;
    });
    // A word that runs to the end of the title meets no separator to close it.
    if (start >= 0)
        piece(text.sliced(start));
}

// A title split once for its tokens and its strong words.
struct Word {
    QStringView text;
    QString lowered;
    bool content = false;
};
using Words = QVarLengthArray<Word, 16>;
// Small sets: a title has a handful of tokens, so a list searched in turn beats a hash.
using Tokens = QVarLengthArray<QString, 16>;

Words split(QStringView title)
{
    Words out;
    forEachWord(title, [&out](QStringView text) {
        // Only a content word's lower-case form is ever used.
        Word word{text, QString(), hasThreeCharacters(text)};
        if (word.content) {
            word.lowered = lowered(text);
            word.content = !stopwords().contains(word.lowered);
        }
        // Short words and stopwords stay in the list, marked as not content, because they keep
        // their neighbours apart: "budget per marketing" gives no pair token.
        out.append(std::move(word));
    });
    return out;
}

void add(Tokens &set, QString token)
{
    if (!set.contains(token))
        set.append(std::move(token));
}

// Each content word is a token, and so is its join with a content word just before it. "Data Base"
// gives data, base and database, so it shares a token with a title that writes "Database" as one
// word.
Tokens tokensOf(const Words &title)
{
    Tokens result;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (!title[i].content)
            continue;
        add(result, title[i].lowered);
        if (i > 0 && title[i - 1].content)
            add(result, title[i - 1].lowered + title[i].lowered);
    }
    return result;
}

// A capital marks a name only where it is not there by position or style. The first word is
// therefore not judged by its capital, and neither is any word of a title whose later words of
// three or more characters all start with one. In "Call with Marketing" the lower-case "with"
// rules out title case, so marketing is strong; in "Budget Marketing" it is not.
Tokens strongOf(const Words &title)
{
    bool anyLater = false;
    bool allUpper = true;
    for (qsizetype i = 1; i < title.size(); ++i) {
        if (!hasThreeCharacters(title[i].text))
            continue;
        anyLater = true;
        allUpper = allUpper && startsUpper(title[i].text);
    }
    const bool titleCase = anyLater && allUpper;

    Tokens result;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (!title[i].content)
            continue;
        // An acronym is strong even as the first word or in a title in title case.
        if (isAcronym(title[i].text) || (i > 0 && !titleCase && startsUpper(title[i].text)))
            add(result, title[i].lowered);
    }
    // Pairs wait until the single words are in, since either half can make a pair strong. "Analisi
    // CRM vendite" gives crm first, then analisicrm and crmvendite.
    for (qsizetype i = 1; i < title.size(); ++i) {
        if (!title[i - 1].content || !title[i].content)
            continue;
        const QString &left = title[i - 1].lowered;
        const QString &right = title[i].lowered;
        if (result.contains(left) || result.contains(right))
            add(result, left + right);
    }
    return result;
}

QSet<QString> toSet(const Tokens &tokens)
{
    return QSet<QString>(tokens.cbegin(), tokens.cend());
}

} // namespace

// The reference stays valid for the rest of the program, and the language makes the first build
// safe when threads race to it. Entries must be lower case, since they are looked up by
// lower-cased words.
const QSet<QString> &stopwords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : {"riunione",
                 "riunioni",
                 "call",
                 "meeting",
                 "videocall",
                 "videochiamata",
                 "chiamata",
                 "telefonata",
                 "incontro",
                 "incontri",
                 "appuntamento",
                 "colloquio",
                 "allineamento",
                 "con",
                 "del",
                 "della",
                 "dei",
                 "delle",
                 "dello",
                 "degli",
                 "per",
                 "una",
                 "uno",
                 "che",
                 "sul",
                 "sulla",
                 "sulle",
                 "sui",
                 "sugli",
                 "nel",
                 "nella",
                 "nelle",
                 "nei",
                 "negli",
                 "alla",
                 "alle",
                 "allo",
                 "agli",
                 "dal",
                 "dalla",
                 "dalle",
                 "dai",
                 "dagli",
                 "tra",
                 "fra",
                 "presso",
                 "loro",
                 "the",
                 "and",
                 "with",
                 "for",
                 "from"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

QStringList words(const QString &text)
{
    QStringList result;
    forEachWord(text, [&result](QStringView word) { result.append(word.toString()); });
    return result;
}

QSet<QString> tokens(const QString &title)
{
    return toSet(tokensOf(split(title)));
}

QSet<QString> strong(const QString &title)
{
    return toSet(strongOf(split(title)));
}

// Short words such as "di" may stay in the set without effect, because score looks up tokens, and
// those come from words of at least three characters. No pairs are made here.
QSet<QString> projectWords(const QStringList &projects)
{
    QSet<QString> result;
    for (const QString &project : projects) {
        for (const QString &word : words(project))
            result.insert(word.toLower());
    }
    for (const QString &stop : stopwords())
        result.remove(stop);
    return result;
}

Prepared prepare(const QString &title)
{
    const Words parts = split(title);
    return Prepared{toSet(tokensOf(parts)), toSet(strongOf(parts))};
}

// A shared pair counts beside its two words, so titles that share "budget marketing" reach a total
// of 3.
std::optional<Score> score(const Prepared &a, const QString &b, const QSet<QString> &projectWords)
{
    const Words partsB = split(b);
    const Tokens tokensB = tokensOf(partsB);
    Tokens shared;
    for (const QString &token : tokensB)
        if (a.tokens.contains(token))
            shared.append(token);
    if (shared.isEmpty())
        return std::nullopt;

    // Only a title that shares a token is worth its strong words.
    const Tokens strongB = strongOf(partsB);
    Score result;
    result.total = int(shared.size());
    // Being strong in either title is enough, which keeps the score the same when the titles are
    // swapped.
    for (const QString &token : shared)
        if (a.strong.contains(token) || strongB.contains(token) || projectWords.contains(token))
            ++result.strong;
    // "Budget vendite" and "Budget acquisti" share only budget, with total 1 and strong 0, and are
    // dropped. If a project is named Budget, strong becomes 1 and the match is kept.
    if (result.strong == 0 && result.total == 1)
        return std::nullopt;
    return result;
}

std::optional<Score> score(const QString &a, const QString &b, const QSet<QString> &projectWords)
{
    return score(prepare(a), b, projectWords);
}

} // namespace RelatedTitles
