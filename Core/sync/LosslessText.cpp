/*
 * Converts between UTF-16 text and bytes, handing the stretches between lone surrogates to Qt's
 * UTF-8 codec and coding each lone surrogate by hand as three bytes. Both directions first look
 * for such a surrogate and convert the whole input in one call when there is none.
 */
#include "Core/sync/LosslessText.h"

namespace {

// The lead byte of a surrogate's three bytes, and the range of the one after it.
constexpr unsigned char kSurrogateLead = 0xed;
constexpr unsigned char kSurrogateLow = 0xa0;

bool isSurrogateAt(const unsigned char *bytes, qsizetype size, qsizetype i)
{
    // ED also leads U+D000 to U+D7FF, but there the second byte stays below A0, so ordinary
    // characters don't match.
    return i + 2 < size && bytes[i] == kSurrogateLead && bytes[i + 1] >= kSurrogateLow && bytes[i + 1] <= 0xbf
        && (bytes[i + 2] & 0xc0) == 0x80;
}

} // namespace

qsizetype LosslessText::nextLoneSurrogate(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (!QChar::isSurrogate(unit))
            continue;
        // A high unit followed by a low one is a valid pair, so both are stepped over.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

bool LosslessText::hasLoneSurrogate(QStringView text)
{
    return nextLoneSurrogate(text) >= 0;
}

QByteArray LosslessText::toBytes(QStringView text)
{
    qsizetype at = nextLoneSurrogate(text);
    if (at < 0)
        return text.toUtf8();
    QByteArray out;
    // Upper bound: a single unit takes at most three bytes, a pair four.
    out.reserve(text.size() * 3);
    qsizetype run = 0; // start of the part without a lone surrogate
    for (; at >= 0; at = nextLoneSurrogate(text, run)) {
        const char16_t unit = text.at(at).unicode();
        out.append(text.mid(run, at - run).toUtf8());
        out.append(char(kSurrogateLead));
        // For D800 the three bytes are ED A0 80.
        out.append(char(0x80 | ((unit >> 6) & 0x3f)));
        out.append(char(0x80 | (unit & 0x3f)));
        run = at + 1;
    }
    out.append(text.mid(run).toUtf8());
    return out;
}

QString LosslessText::fromBytes(const char *bytes, qsizetype size)
{
    const auto *u = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype first = -1;
    for (qsizetype i = 0; i < size; ++i) {
        if (isSurrogateAt(u, size, i)) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return QString::fromUtf8(bytes, size);
    QString out;
    out.reserve(size);
    qsizetype run = 0;
    for (qsizetype i = first; i < size; ++i) {
        if (!isSurrogateAt(u, size, i))
            continue;
        out.append(QString::fromUtf8(bytes + run, i - run));
        // ED A0 80 gives D000 | 0800 | 0, which is D800 again.
        out.append(QChar(char16_t(0xd000 | ((u[i + 1] & 0x3f) << 6) | (u[i + 2] & 0x3f))));
        // The loop's own increment skips the third byte.
        i += 2;
        run = i + 1;
    }
    out.append(QString::fromUtf8(bytes + run, size - run));
    return out;
}
