#include "Core/files/documents/RtfText.h"

#include <QList>

#include <array>

namespace RtfText {

namespace {

// Hostile files can nest groups without end; real documents stay far below this.
constexpr qsizetype maxDepth = 2048;

// Windows-1252 differs from Latin-1 only in 0x80–0x9F.
constexpr std::array<char16_t, 32> cp1252High = {0x20AC,
    0xFFFD,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0xFFFD,
    0x017D,
    0xFFFD,
    0xFFFD,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0xFFFD,
    0x017E,
    0x0178};

// Names of groups whose content is not body text, such as font tables, pictures and page headers.
// The match is exact and case-sensitive.
bool isSkippedDestination(QByteArrayView word)
{
    static constexpr std::array<const char *, 37> names = {"fonttbl",
        "colortbl",
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "themedata",
        "colorschememapping",
        "datastore",
        "latentstyles",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "filetbl",
        "revtbl",
        "fldinst",
        "pgdsctbl",
        "mmathPr",
        "datafield",
        "shpinst",
        "nonshppict",
        "userprops",
        "docvar",
        "xe",
        "tc",
        "private",
        "bkmkstart"};
    for (const char *name : names) {
        if (word == name)
            return true;
    }
    return false;
}

// What a group inherits from the one around it and may change until its closing brace.
struct GroupState {
    bool skip = false;
    int uc = 1; // characters of fallback after each \u
};

class Reader
{
public:
    explicit Reader(QByteArrayView data)
        : m_data(data)
    {
    }

    std::optional<QString> run()
    {
        QList<GroupState> stack;
        GroupState state;
        const qsizetype size = m_data.size();
        while (m_pos < size) {
            const char c = m_data[m_pos++];
            switch (c) {
            case '{':
                // Nesting too deep rejects the whole document; the text gathered so far is not
                // returned.
                if (stack.size() >= maxDepth)
                    return std::nullopt;
                stack.append(state);
                break;
            case '}':
                if (stack.isEmpty())
                    return finished(); // the document's closing brace
                // Brings back the outer group's skip and uc, so in "{\*\foo x}y" only "y" is kept.
                state = stack.takeLast();
                // A fallback cannot reach past the end of its group, so text after the brace is
                // not swallowed.
                m_pendingSkip = 0;
                break;
            case '\\':
                controlSequence(state);
                break;
            // Bare line ends only wrap the source; paragraphs come from control words.
            case '\r':
            case '\n':
                break;
            default:
                emitByte(state, static_cast<unsigned char>(c));
                break;
            }
        }
        // Data that ends before the closing brace still gives the text read so far.
        return finished();
    }

private:
    // Every character goes out through here: a \u high surrogate waits for its low half,
    // and a half left alone becomes U+FFFD, so the text never holds one.
    void put(QStringView text)
    {
        if (m_high) {
            m_out += QChar(0xFFFD);
            m_high = 0;
        }
        m_out += text;
    }

    void putUnit(char16_t unit)
    {
        if (QChar::isLowSurrogate(unit) && m_high) {
            m_out += QChar(m_high);
            m_out += QChar(unit);
            m_high = 0;
        } else if (QChar::isHighSurrogate(unit)) {
            put({});
            m_high = unit;
        } else if (QChar::isLowSurrogate(unit)) {
            put(u"\uFFFD");
        } else {
            put(QStringView(&unit, 1));
        }
    }

    QString finished()
    {
        // Writes out a high half still waiting at the end as U+FFFD.
        put({});
        return m_out;
    }

    // For characters made from control symbols. Unlike emitByte(), this does not use up the
    // fallback count.
    void emitText(const GroupState &state, QStringView text)
    {
        if (!state.skip)
            put(text);
    }

    // A plain or \'hh character; it may be the fallback of a preceding \u.
    void emitByte(const GroupState &state, unsigned char byte)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        // Bytes are taken as Latin-1, except 0x80 to 0x9F under code page 1252: 0x93 reads
        // cp1252High[19], U+201C.
        char16_t unit = byte;
        if (byte >= 0x80 && byte < 0xA0 && m_codePage == 1252)
            unit = cp1252High[byte - 0x80];
        if (!state.skip)
            putUnit(unit);
    }

    void controlSequence(GroupState &state)
    {
        const qsizetype size = m_data.size();
        if (m_pos >= size)
            return;
        const char c = m_data[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(state, c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < size && isLetter(m_data[m_pos]) && m_pos - start < 32)
            ++m_pos;
        const QByteArrayView word(m_data.constData() + start, m_pos - start);
        bool negative = false;
        bool hasParam = false;
        qint64 param = 0;
        if (m_pos < size && m_data[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        for (int digits = 0; m_pos < size && m_data[m_pos] >= '0' && m_data[m_pos] <= '9'; ++m_pos, ++digits) {
            // Only the first ten digits count, so param cannot overflow; further digits are
            // consumed, and the value is bounded to int below.
            if (digits < 10)
                param = param * 10 + (m_data[m_pos] - '0');
            hasParam = true;
        }
        if (negative)
            param = -param;
        // One space after a control word is its delimiter and not text; a second one is text.
        if (m_pos < size && m_data[m_pos] == ' ')
            ++m_pos;
        controlWord(state, word, hasParam, static_cast<int>(qBound<qint64>(-2147483647LL, param, 2147483647LL)));
    }

    void controlSymbol(GroupState &state, char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            emitByte(state, static_cast<unsigned char>(c));
            break;
        case '\'': {
            const qsizetype size = m_data.size();
            if (m_pos + 2 > size) {
                m_pos = size;
                return;
            }
            bool ok = false;
            const int byte = m_data.sliced(m_pos, 2).toInt(&ok, 16);
            m_pos += 2;
            // Two characters that are not a hex number are consumed without giving text.
            if (ok)
                emitByte(state, static_cast<unsigned char>(byte));
            break;
        }
        case '~':
            emitText(state, u"\u00A0");
            break;
        case '_':
            emitText(state, u"\u2011");
            break;
        case '*':
            state.skip = true; // an optional destination we do not know
            break;
        case '\n':
        case '\r':
            emitText(state, u"\n");
            break;
        default:
            break; // \- (optional hyphen), \| and the like carry no text
        }
    }

    void controlWord(GroupState &state, QByteArrayView word, bool hasParam, int param)
    {
        // Comes before the skip test because skipped groups can hold binary data too, and a brace
        // byte in it would upset the nesting.
        if (word == "bin") {
            // Binary data: skip exactly its bytes, whatever they hold.
            if (hasParam && param > 0)
                m_pos = qMin(m_data.size(), m_pos + param);
            return;
        }
        if (word == "uc") {
            state.uc = qBound(0, param, 16);
            return;
        }
        // Holds until the closing brace of this group, inner groups included, since they copy the
        // state.
        if (isSkippedDestination(word)) {
            state.skip = true;
            return;
        }
        if (word == "ansicpg") {
            m_codePage = param;
            return;
        }
        if (state.skip)
            return;
        if (word == "u") {
            // The parameter is a signed 16-bit number in RTF, so units above 32767 are written as
            // negative: -8704 + 65536 = 56832, or 0xDE00.
            const int unit = param < 0 ? param + 65536 : param;
            if (unit >= 0 && unit <= 0xFFFF)
                putUnit(char16_t(unit));
            m_pendingSkip = state.uc;
            return;
        }
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            put(u"\n");
        else if (word == "tab" || word == "cell")
            put(u"\t");
        else if (word == "emdash")
            putUnit(0x2014);
        else if (word == "endash")
            putUnit(0x2013);
        else if (word == "bullet")
            putUnit(0x2022);
        else if (word == "lquote")
            putUnit(0x2018);
        else if (word == "rquote")
            putUnit(0x2019);
        else if (word == "ldblquote")
            putUnit(0x201C);
        else if (word == "rdblquote")
            putUnit(0x201D);
        else if (word == "emspace" || word == "enspace" || word == "qmspace")
            put(u" ");
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    int m_pendingSkip = 0;
    char16_t m_high = 0; // a \u high surrogate waiting for its low half
    int m_codePage = 1252;
    QString m_out;
};

} // namespace

std::optional<QString> toPlain(const QByteArray &rtf)
{
    qsizetype start = 0;
    while (start < rtf.size() && QChar::isSpace(uchar(rtf[start])))
        ++start;
    if (!QByteArrayView(rtf).sliced(start).startsWith("{\\rtf"))
        return std::nullopt;
    // The signature check guarantees a brace at `start`. Leaving it out means that run() meets the
    // final "}" with an empty stack and stops there.
    Reader reader(QByteArrayView(rtf).sliced(start + 1)); // inside the document's group
    return reader.run();
}

} // namespace RtfText
