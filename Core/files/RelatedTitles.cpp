#include "Core/files/RelatedTitles.h"

#include "Core/files/TextKit.h"

namespace RelatedTitles {

namespace {

bool isAlphanumeric(char32_t c)
{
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

bool isContentWord(const QString &word)
{
    return TextKit::graphemeCount(word) >= 3 && !stopwords().contains(word.toLower());
}

char32_t firstCodePoint(const QString &word)
{
    if (word.isEmpty())
        return 0;
    const auto points = QStringView(word).first(qMin<qsizetype>(2, word.size())).toUcs4();
    return points.isEmpty() ? 0 : points.front();
}

bool startsUpper(const QString &word)
{
    return QChar::isUpper(firstCodePoint(word));
}

bool isAcronym(const QString &word)
{
    int upper = 0;
    for (char32_t c : word.toUcs4()) {
        if (QChar::isUpper(c) && ++upper >= 2)
            return true;
    }
    return false;
}

} // namespace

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
    QString current;
    for (char32_t c : text.toUcs4()) {
        if (isAlphanumeric(c)) {
            current += QString::fromUcs4(&c, 1);
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

QSet<QString> tokens(const QString &title)
{
    const QStringList list = words(title);
    QSet<QString> result;
    bool previousContent = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const bool content = isContentWord(list[i]);
        if (content) {
            result.insert(list[i].toLower());
            if (previousContent)
                result.insert(list[i - 1].toLower() + list[i].toLower());
        }
        previousContent = content;
    }
    return result;
}

QSet<QString> strong(const QString &title)
{
    const QStringList list = words(title);

    bool titleCase = false;
    bool anyLater = false;
    bool allUpper = true;
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (TextKit::graphemeCount(list[i]) < 3)
            continue;
        anyLater = true;
        allUpper = allUpper && startsUpper(list[i]);
    }
    titleCase = anyLater && allUpper;

    QList<bool> content;
    content.reserve(list.size());
    for (const QString &word : list)
        content.append(isContentWord(word));

    QSet<QString> result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!content[i])
            continue;
        const QString &word = list[i];
        if (isAcronym(word) || (i > 0 && !titleCase && startsUpper(word)))
            result.insert(word.toLower());
    }
    for (qsizetype i = 1; i < list.size(); ++i) {
        if (!content[i - 1] || !content[i])
            continue;
        const QString left = list[i - 1].toLower();
        const QString right = list[i].toLower();
        if (result.contains(left) || result.contains(right))
            result.insert(left + right);
    }
    return result;
}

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

std::optional<Score> score(const QString &a, const QString &b, const QSet<QString> &projectWords)
{
    const QSet<QString> tokensB = tokens(b);
    QSet<QString> shared;
    for (const QString &token : tokens(a)) {
        if (tokensB.contains(token))
            shared.insert(token);
    }
    if (shared.isEmpty())
        return std::nullopt;

    QSet<QString> strongSet = strong(a);
    strongSet.unite(strong(b));
    strongSet.unite(projectWords);

    Score result;
    result.total = int(shared.size());
    for (const QString &token : shared) {
        if (strongSet.contains(token))
            ++result.strong;
    }
    if (result.strong == 0 && result.total == 1)
        return std::nullopt;
    return result;
}

} // namespace RelatedTitles
