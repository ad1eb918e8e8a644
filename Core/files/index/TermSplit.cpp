#include "Core/files/index/TermSplit.h"

#include <QChar>

namespace TermSplit {

QStringList pieces(const QString &text)
{
    QStringList out;
    qsizetype start = -1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        const bool inWord = QChar::isLetterOrNumber(c) || QChar::isMark(c);
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            out.append(text.mid(start, i - start));
            start = -1;
        }
        i += length;
    }
    if (start >= 0)
        out.append(text.mid(start));
    return out;
}

} // namespace TermSplit
