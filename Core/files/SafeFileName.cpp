/*
 * Turns a title into a name for a file, counting in grapheme clusters so that a cut does not split
 * an accented letter or an emoji. make filters the title, joins its words with single spaces and
 * strips leading dots, then shortens the name only if it is over the limit. cut and make share
 * cutCharacters, which prefers to end at a word.
 */
#include "Core/files/SafeFileName.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace {

QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

char32_t firstCodePoint(const QString &character)
{
    if (character.isEmpty())
        return 0;
    if (character.size() > 1 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(character[0], character[1]);
    return character[0].unicode();
}

// The first code point decides, so a carriage return and line feed in one cluster count as white
// space.
bool isWhiteSpace(const QString &character)
{
    return u_isUWhiteSpace(UChar32(firstCodePoint(character)));
}

bool isControl(char16_t c)
{
    return c <= 0x1F || c == 0x7F;
}

bool isTrailingJunk(const QString &character)
{
    static const QSet<QString> junk = {
        QStringLiteral(" "),
        QStringLiteral(","),
        QStringLiteral(";"),
        QStringLiteral("."),
        QStringLiteral("-"),
        QStringLiteral("\u2013"),
        QStringLiteral("\u2014"),
        QStringLiteral("\u00B7"),
        QStringLiteral("\u00AB"),
        QStringLiteral("("),
        QStringLiteral("["),
        QStringLiteral("'"),
        QStringLiteral("\u2019"),
    };
    return junk.contains(character);
}

QStringList cutCharacters(const QStringList &characters, int length)
{
    QStringList kept = characters;
    if (characters.size() > length) {
        kept = characters.mid(0, length);
        // White space right after the limit means the last word is whole. Otherwise the cut goes
        // back to the last space: "Piano marketing" at 10 is first "Piano mark", then "Piano".
        // Without a space the word itself is cut.
        if (!isWhiteSpace(characters[length])) {
            for (qsizetype i = kept.size() - 1; i >= 0; --i) {
                if (isWhiteSpace(kept[i])) {
                    kept = kept.mid(0, i);
                    break;
                }
            }
        }
    }
    // This also runs on text that was short enough, and it can leave nothing, which make handles.
    while (!kept.isEmpty() && isTrailingJunk(kept.last()))
        kept.removeLast();
    return kept;
}

} // namespace

namespace SafeFileName {

const QSet<QChar> &forbidden()
{
    static const QSet<QChar> set = {u'/', u':', u'\\', u'?', u'%', u'*', u'|', u'"', u'<', u'>'};
    return set;
}

QString cut(const QString &text, int length)
{
    return cutCharacters(graphemes(text), qMax(0, length)).join(QString());
}

QString make(const QString &title, int limit)
{
    // At least one character must be allowed, or the last fallback could return an empty name.
    limit = qMax(1, limit);
    // Forbidden and control characters go; control characters that are white space
    // (tab, line breaks) separate words like any other white space.
    QString cleaned;
    cleaned.reserve(title.size());
    for (const QChar c : title) {
        if (forbidden().contains(c))
            continue;
        if (isControl(c.unicode()) && !u_isUWhiteSpace(c.unicode()))
            continue;
        cleaned.append(c);
    }

    QStringList words;
    QString word;
    for (const QString &character : graphemes(cleaned)) {
        if (isWhiteSpace(character)) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += character;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    QString name = words.join(QLatin1Char(' '));

    // A leading dot would hide the file.
    qsizetype skip = 0;
    // Spaces go as well, so a dot behind one is reached: ". .Budget" becomes "Budget".
    while (skip < name.size() && (name[skip] == u'.' || name[skip] == u' '))
        ++skip;
    name.remove(0, skip);

    if (name.isEmpty())
        return QCoreApplication::translate("SafeFileName", "Nota");

    const QStringList characters = graphemes(name);
    if (characters.size() <= limit)
        return name;

    const QString separator = QStringLiteral(" \u00B7 ");
    if (const qsizetype at = name.lastIndexOf(separator); at >= 0) {
        const QString tail = name.mid(at);
        const int tailLength = int(graphemes(tail).size());
        // A short ending after the last middle dot is kept whole and the head is cut instead,
        // provided the head has room for 12 characters or more. " · Marketing" takes 12, so a
        // limit of 40 leaves 28, while a limit of 20 leaves 8 and the name is cut as a whole.
        if (tailLength <= 24 && limit - tailLength > 11) {
            const QString head = cut(name.left(at), limit - tailLength);
            if (!head.isEmpty())
                return head + tail;
        }
    }
    const QString whole = cutCharacters(characters, limit).join(QString());
    if (!whole.isEmpty())
        return whole;
    // Trimming removed everything, as with a long run of dashes, so the plain prefix is used to
    // keep the name non-empty.
    return characters.mid(0, limit).join(QString());
}

} // namespace SafeFileName
