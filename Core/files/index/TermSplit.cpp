/*
 * Cuts UTF-16 text into words in one pass, opening a piece at the first word character and closing
 * it at the next separator.
 */
#include "Core/files/index/TermSplit.h"

#include <QChar>

namespace TermSplit {

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool isWordBase(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

QStringList pieces(const QString &text)
{
    QStringList out;
    qsizetype start = -1;
    bool based = false; // the piece from start holds a letter or digit
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        // A pair is joined before it is classified, since either half alone counts as a separator
        // and would split the word.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        const bool inWord = isWordCharacter(c);
        if (inWord && start < 0) {
            start = i;
            based = false;
        } else if (!inWord && start >= 0) {
            // A run of marks alone is dropped.
            if (based)
                out.append(text.mid(start, i - start));
            start = -1;
        }
        based = based || (inWord && isWordBase(c));
        i += length;
    }
    // Text ending inside a word has no separator to close it.
    if (start >= 0 && based)
        out.append(text.mid(start));
    return out;
}

} // namespace TermSplit
