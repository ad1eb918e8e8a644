/*
 * Cuts text into words at white space and regroups them greedily into pieces, each running on from
 * where the last one stopped. Counting and cutting share one word list, so they agree on what a
 * word is.
 */
#include "Core/ai/formatter/TranscriptSplit.h"

#include <algorithm>

namespace TranscriptSplit {

namespace {

bool endsSentence(const QString &word)
{
    return word.endsWith(u'.') || word.endsWith(u'!') || word.endsWith(u'?');
}

} // namespace

// Words between white space of every kind, line breaks included.
QStringList words(const QString &text)
{
    QStringList list;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            if (start >= 0)
                list.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    if (start >= 0)
        list.append(text.mid(start));
    return list;
}

int wordCount(const QString &text)
{
    return int(words(text).size());
}

QStringList pieces(const QString &text, int maxWords)
{
    maxWords = std::max(maxWords, 1);
    const QStringList all = words(text);
    const qsizetype count = all.size();
    if (count == 0)
        return {};
    if (count <= maxWords)
        return {text};

    QStringList pieces;
    qsizetype start = 0;
    while (start < count) {
        const qsizetype windowEnd = start + maxWords - 1;
        // What is left fits in one piece and is taken whole, with no search for a sentence end.
        if (windowEnd >= count - 1) {
            pieces.append(all.mid(start).join(u' '));
            break;
        }
        qsizetype last = windowEnd;
        // With 2200 words from word 0, the search runs from word 2199 down to 1950. The floor of
        // start + 1 keeps a small limit from ending a piece at its first word.
        const qsizetype lowest = std::max<qsizetype>(start + maxWords - lookBack, start + 1);
        for (qsizetype k = windowEnd; k >= lowest; --k) {
            if (endsSentence(all.at(k))) {
                last = k;
                break;
            }
        }
        pieces.append(all.mid(start, last - start + 1).join(u' '));
        start = last + 1;
    }
    return pieces;
}

} // namespace TranscriptSplit
