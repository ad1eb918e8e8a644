/*
 * Writes a record as compact JSON appended to a byte array, and reads such text back into a
 * record. Each field is an array of a one-letter kind and its value, with integers, dates and
 * asset sizes as quoted decimals. write() drives a Writer, which grows the output ahead of need
 * and trims it when destroyed; read() drives a Reader, a cursor that moves forward over the bytes
 * and gives up at the first thing it cannot take. Both use findSpecial() to pass over long runs
 * without escapes. The two sides share kinds and key names, so they must change together.
 */
#include "Core/sync/cloud/RecordPayload.h"

#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Multiplied by a byte value, this repeats the value in all eight bytes of a word.
constexpr quint64 kOnes = 0x0101010101010101ULL;
// The top bit of each byte, where hasSpecial() leaves its finds.
constexpr quint64 kHighs = 0x8080808080808080ULL;

// Whether one of the eight bytes of `word` is a quote, a backslash or a control character, the
// bytes a JSON text escapes.
bool hasSpecial(quint64 word)
{
    // XOR turns a matching byte into zero, and (x - 1) & ~x has its top bit set for a zero byte.
    // Subtracting 0x20 does the same for control characters: 0x1f - 0x20 wraps to 0xff, while
    // `~word` rules out bytes from 0x80 up, which are parts of UTF-8 sequences. The borrow from a
    // real find can also mark the byte above it, so the result tells that the word has one, not
    // where.
    const quint64 quote = word ^ (kOnes * '"');
    const quint64 backslash = word ^ (kOnes * '\\');
    const quint64 found
        = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((word - kOnes * 0x20) & ~word);
    return (found & kHighs) != 0;
}

bool isSpecial(char c)
{
    // Compared unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters.
    const auto byte = quint8(c);
    return byte == '"' || byte == '\\' || byte < 0x20;
}

// The offset of the first byte of [p, p + n) that JSON escapes, or n: many bytes at a time,
// since texts run to tens of KB.
qsizetype findSpecial(const char *p, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1f);
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // A byte below 0x20 is its own minimum with 0x1f.
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
            _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes));
        // Bit k of the mask stands for byte k, so the lowest set bit is the first find: a mask of
        // 0b1000 gives i + 3.
        if (const int mask = _mm_movemask_epi8(found); mask != 0)
            return i + std::countr_zero(unsigned(mask));
    }
#endif
    // Takes what the 16-byte steps left, or the whole text without SSE2. A hit only stops the
    // loop; the byte loop below finds the place inside the word.
    for (; i + 8 <= n; i += 8) {
        quint64 word = 0;
        // memcpy because p + i need not be aligned for a 64-bit read.
        std::memcpy(&word, p + i, sizeof word);
        if (hasSpecial(word))
            break;
    }
    for (; i < n; ++i) {
        if (isSpecial(p[i]))
            return i;
    }
    return n;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Appends JSON to a byte array kept longer than its text: the text ends at m_pos and the bytes
// past it are room. The array holds just the text only once the Writer is destroyed, and nothing
// else may change it until then.
class Writer
{
public:
    explicit Writer(QByteArray &out)
        : m_out(out)
        , m_pos(out.size())
    {
    }
    // A copy would keep its own m_pos over the same array, and each destructor would cut the array
    // at a different place.
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    ~Writer() { m_out.resize(m_pos); }

    void reserve(qsizetype more)
    {
        // Growing at least doubles the array, so many small appends cost few reallocations: with
        // 100 bytes held, 90 used and 20 asked for, it goes to 200. Pointers into m_out taken
        // before this call may be stale after it.
        if (m_pos + more > m_out.size())
            m_out.resize(std::max(m_pos + more, 2 * m_out.size()));
    }
    void append(char c)
    {
        reserve(1);
        m_out.data()[m_pos++] = c;
    }
    void append(QByteArrayView bytes)
    {
        reserve(bytes.size());
        std::memcpy(m_out.data() + m_pos, bytes.data(), size_t(bytes.size()));
        m_pos += bytes.size();
    }

    void string(QStringView text)
    {
        // A lone surrogate has no UTF-8: it is written as its escape, which reads back as it was.
        if (hasLoneSurrogate(text)) {
            stringWithLoneSurrogates(text);
            return;
        }
        // UTF-8 straight into place; only what follows the first byte to escape is redone.
        reserve(3 * text.size() + 2);
        // Taken after reserve(), which may move the bytes. The room asked for is the worst case:
        // three bytes for a UTF-16 unit (a surrogate pair needs four for its two) and the two
        // quotes.
        char *start = m_out.data() + m_pos;
        *start++ = '"';
        const qsizetype length = m_utf8.appendToBuffer(start, text) - start;
        const qsizetype clean = findSpecial(start, length);
        // Keeps the opening quote and the clean part. The rest is copied out because escaped()
        // writes over the same bytes: for a"b, `clean` is 1, the text is cut back to "a, and the
        // rest goes in again as \"b.
        m_pos += 1 + clean;
        if (clean < length)
            escaped(QByteArray(start + clean, length - clean));
        append('"');
    }
    void integerText(qint64 value)
    {
        // Quoted, so that the value does not pass through a double, which holds every integer only
        // up to 2^53. The longest qint64 takes 20 characters.
        char digits[24];
        const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
        append('"');
        append(QByteArrayView(digits, result.ptr - digits));
        append('"');
    }
    void number(double value)
    {
        // JSON has no infinity: such a field reads back as unreadable, as it always did.
        if (!std::isfinite(value)) {
            append("null");
            return;
        }
        char digits[32];
        // Gives the shortest text that from_chars() reads back as the same double, at most 24
        // characters.
        const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
        append(QByteArrayView(digits, result.ptr - digits));
    }

private:
    static bool hasLoneSurrogate(QStringView text)
    {
        qsizetype i = 0;
#if defined(__SSE2__)
        // Eight units at a time up to the first surrogate of any kind: a note of tens of KB has
        // none, or few. The units before it are none, so the check below may start there.
        const auto *units = reinterpret_cast<const char *>(text.utf16());
        // Surrogates run from 0xd800 to 0xdfff: they share their top five bits, so masking with
        // 0xf800 turns each of them, and no other unit, into 0xd800.
        const __m128i kind = _mm_set1_epi16(qint16(0xf800));
        const __m128i surrogate = _mm_set1_epi16(qint16(0xd800));
        for (; i + 8 <= text.size(); i += 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + 2 * i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, kind), surrogate)) != 0)
                break;
        }
#endif
        for (; i < text.size(); ++i) {
            if (!text[i].isSurrogate())
                continue;
            // Steps over both halves of a pair, so a low surrogate met at the top of the loop has
            // no high one before it.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else
                return true;
        }
        return false;
    }

    void stringWithLoneSurrogates(QStringView text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        append('"');
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!text[i].isSurrogate())
                continue;
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            escaped(text.mid(from, i - from).toUtf8());
            const char16_t unit = text[i].unicode();
            const char code[]
                = {'\\', 'u', hex[(unit >> 12) & 0xf], hex[(unit >> 8) & 0xf], hex[(unit >> 4) & 0xf], hex[unit & 0xf]};
            append(QByteArrayView(code, sizeof code));
            // The next run starts after the lone unit, which is already written.
            from = i + 1;
        }
        escaped(text.mid(from).toUtf8());
        append('"');
    }

    // Copies clean runs whole and escapes the single byte between them. `rest` must not point into
    // m_out, which append() overwrites and may move.
    void escaped(const QByteArray &rest)
    {
        const char *p = rest.constData();
        qsizetype n = rest.size();
        while (n > 0) {
            const qsizetype run = findSpecial(p, n);
            append(QByteArrayView(p, run));
            p += run;
            n -= run;
            if (n == 0)
                break;
            const char c = *p++;
            --n;
            switch (c) {
            case '"':
                append("\\\"");
                break;
            case '\\':
                append("\\\\");
                break;
            case '\n':
                append("\\n");
                break;
            case '\r':
                append("\\r");
                break;
            case '\t':
                append("\\t");
                break;
            case '\b':
                append("\\b");
                break;
            case '\f':
                append("\\f");
                break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                const char code[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xf], hex[c & 0xf]};
                append(QByteArrayView(code, sizeof code));
            }
            }
        }
    }

    QByteArray &m_out;
    qsizetype m_pos;
    // Stateless, so each string is converted on its own and nothing carries over from the one
    // before.
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// A cursor over bytes it does not own, which must outlive it. take() passes white space but leaves
// a token that does not match, so alternatives can be tried in turn. The other methods may fail
// with the cursor midway, so a failure has to end the whole read.
class Reader
{
public:
    explicit Reader(QByteArrayView text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    bool take(char c)
    {
        skipSpace();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        skipSpace();
        return m_p == m_end;
    }

    std::optional<QString> string()
    {
        if (!take('"'))
            return std::nullopt;
        const char *start = m_p;
        // When the first special byte is the closing quote there are no escapes, and the text is
        // converted straight from the input.
        const qsizetype clean = findSpecial(start, m_end - start);
        const char *p = start + clean;
        if (p == m_end)
            return std::nullopt;
        if (*p == '"') {
            m_p = p + 1;
            return QString::fromUtf8(start, clean);
        }
        // Escapes: the text is gathered as UTF-8 and converted once; a lone surrogate, which
        // UTF-8 cannot carry, goes in as it stands.
        QString text;
        QByteArray bytes(start, clean);
        while (true) {
            if (p == m_end)
                return std::nullopt;
            const char c = *p;
            if (c == '"')
                break;
            // JSON wants control characters escaped inside a string, so a raw newline fails the
            // read.
            if (quint8(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                // At least one byte long, since `c` is not special itself, so the loop always
                // advances.
                const qsizetype run = findSpecial(p, m_end - p);
                bytes.append(p, run);
                p += run;
                continue;
            }
            if (++p == m_end)
                return std::nullopt;
            switch (*p++) {
            case '"':
                bytes.append('"');
                break;
            case '\\':
                bytes.append('\\');
                break;
            case '/':
                bytes.append('/');
                break;
            case 'b':
                bytes.append('\b');
                break;
            case 'f':
                bytes.append('\f');
                break;
            case 'n':
                bytes.append('\n');
                break;
            case 'r':
                bytes.append('\r');
                break;
            case 't':
                bytes.append('\t');
                break;
            case 'u': {
                std::optional<char32_t> code = hex4(p);
                if (!code)
                    return std::nullopt;
                p += 4;
                if (QChar::isHighSurrogate(*code) && m_end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    const std::optional<char32_t> low = hex4(p + 2);
                    if (low && QChar::isLowSurrogate(*low)) {
                        code = QChar::surrogateToUcs4(char16_t(*code), char16_t(*low));
                        p += 6;
                    }
                }
                if (QChar::isSurrogate(*code)) {
                    // The bytes gathered so far go into the text first, or the surrogate would
                    // land ahead of them.
                    text += QString::fromUtf8(bytes);
                    bytes.clear();
                    text += QChar(char16_t(*code));
                } else {
                    bytes += QStringView(QChar::fromUcs4(*code)).toUtf8();
                }
                break;
            }
            default:
                return std::nullopt;
            }
        }
        m_p = p + 1;
        text += QString::fromUtf8(bytes);
        return text;
    }

    std::optional<double> number()
    {
        skipSpace();
        // JSON's grammar first: from_chars alone would also take "inf" or "1.".
        const char *start = m_p;
        const char *p = m_p;
        if (p < m_end && *p == '-')
            ++p;
        // A leading zero stands alone: of 01 only the 0 is taken, and the caller then fails on the
        // 1.
        if (p < m_end && *p == '0') {
            ++p;
        } else if (p < m_end && *p >= '1' && *p <= '9') {
            while (p < m_end && isDigit(*p))
                ++p;
        } else {
            return std::nullopt;
        }
        if (p < m_end && *p == '.') {
            if (++p == m_end || !isDigit(*p))
                return std::nullopt;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < m_end && (*p == '+' || *p == '-'))
                ++p;
            if (p == m_end || !isDigit(*p))
                return std::nullopt;
            while (p < m_end && isDigit(*p))
                ++p;
        }
        double value = 0;
        const auto result = std::from_chars(start, p, value);
        // A number outside the range of a double, such as 1e999, fails here. The cursor moves past
        // the number only on success.
        if (result.ec != std::errc() || result.ptr != p)
            return std::nullopt;
        m_p = p;
        return value;
    }

    // Any JSON value, passed over: keys this build does not know.
    bool skipValue(int depth = 0)
    {
        skipSpace();
        // Bounds the recursion, so that deeply nested input fails the read before it can use up
        // the stack.
        if (m_p == m_end || depth > 64)
            return false;
        switch (*m_p) {
        case '"':
            return string().has_value();
        case '{':
            ++m_p;
            // Empty objects are taken here, and empty arrays below, because the loops require an
            // entry after the opening and after every comma: [1,] fails.
            if (take('}'))
                return true;
            do {
                if (!string() || !take(':') || !skipValue(depth + 1))
                    return false;
            } while (take(','));
            return take('}');
        case '[':
            ++m_p;
            if (take(']'))
                return true;
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number().has_value();
        }
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Does not look at what follows the word: of truex it takes true, and the caller's next take()
    // fails on the x.
    bool literal(QByteArrayView word)
    {
        if (m_end - m_p < word.size() || QByteArrayView(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }
    // Reads the four digits at `p` without moving the cursor, the highest first: 00e9 gives 0xe9.
    // None when fewer than four bytes are left.
    std::optional<char32_t> hex4(const char *p) const
    {
        if (m_end - p < 4)
            return std::nullopt;
        char32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p[i];
            const int digit = isDigit(c) ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
            if (digit < 0)
                return std::nullopt;
            code = code * 16 + char32_t(digit);
        }
        return code;
    }

    const char *m_p;
    const char *m_end;
};

// One field's [kind, value…]; `assetSize` gets the size an asset states.
std::optional<SyncRecord::Value> fieldValue(Reader &reader, qint64 &assetSize)
{
    // The forms are ["s","text"], ["i","42"], ["d",1.5], ["t","milliseconds since the epoch"] and
    // ["a","hash in hex","size"].
    if (!reader.take('['))
        return std::nullopt;
    const std::optional<QString> kind = reader.string();
    if (!kind || !reader.take(','))
        return std::nullopt;
    std::optional<SyncRecord::Value> value;
    // Set by toLongLong(): empty text, stray letters or a value past 64 bits leave it false, and
    // the field has no value.
    bool ok = false;
    if (*kind == u"s") {
        if (std::optional<QString> text = reader.string())
            value = std::move(*text);
    } else if (*kind == u"i") {
        const std::optional<QString> text = reader.string();
        const qint64 integer = text ? text->toLongLong(&ok) : 0;
        if (ok)
            value = integer;
    } else if (*kind == u"d") {
        if (const std::optional<double> real = reader.number())
            value = *real;
    } else if (*kind == u"t") {
        const std::optional<QString> text = reader.string();
        const qint64 ms = text ? text->toLongLong(&ok) : 0;
        // Only the instant is stored, so a date comes back in UTC whatever zone it was written
        // from.
        if (ok)
            value = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    } else if (*kind == u"a") {
        const std::optional<QString> hex = reader.string();
        const QByteArray sha = hex ? QByteArray::fromHex(hex->toLatin1()) : QByteArray();
        if (sha.size() != 32)
            return std::nullopt;
        // The payload names the content by its hash alone, so the path stays empty here.
        value = SyncAsset{.path = {}, .sha256 = sha};
        // The size may be missing; `assetSize` then keeps what the caller set, which is 0 in
        // read().
        if (reader.take(',')) {
            const std::optional<QString> size = reader.string();
            if (!size)
                return std::nullopt;
            assetSize = size->toLongLong();
        }
    }
    // An unknown kind ends here without a value, and so does a field with more elements than its
    // kind takes.
    if (!value || !reader.take(']'))
        return std::nullopt;
    return value;
}

} // namespace

// Appends after whatever `out` already holds. The keys go out as fields, name, parent, type, while
// read() takes them in any order.
void RecordPayload::write(const SyncRecord &record, const QHash<QByteArray, qint64> &assetSizes, QByteArray &out)
{
    // Room for the whole text at once: three bytes per UTF-16 unit at most, escapes aside.
    qsizetype room
        = 64 + 3 * (record.type().size() + record.name().size() + record.parent().value_or(QString()).size());
    for (auto it = record.fields().constBegin(); it != record.fields().constEnd(); ++it) {
        const auto *text = std::get_if<QString>(&it.value());
        // The 128 bytes cover a field's punctuation and its value when that is not text: an asset,
        // the longest, takes up to 99 with its 64 hex digits and a 20-character size.
        room += 3 * it.key().size() + 128 + (text ? 3 * text->size() : 0);
    }
    // Trims `out` when it goes out of scope at the end of the function; before that `out` still
    // has unused room at its end.
    Writer writer(out);
    writer.reserve(room);
    writer.append("{\"fields\":{");
    bool first = true;
    for (auto it = record.fields().constBegin(); it != record.fields().constEnd(); ++it) {
        if (!first)
            writer.append(',');
        first = false;
        writer.string(it.key());
        writer.append(":[");
        std::visit(
            [&](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, QString>) {
                    writer.append("\"s\",");
                    writer.string(value);
                } else if constexpr (std::is_same_v<T, qint64>) {
                    writer.append("\"i\",");
                    writer.integerText(value);
                } else if constexpr (std::is_same_v<T, double>) {
                    writer.append("\"d\",");
                    writer.number(value);
                } else if constexpr (std::is_same_v<T, QDateTime>) {
                    writer.append("\"t\",");
                    writer.integerText(value.toMSecsSinceEpoch());
                } else {
                    writer.append(R"("a",")");
                    writer.append(value.sha256.toHex());
                    writer.append("\",");
                    // Looked up by the raw hash, not its hex form; a hash not in the table is
                    // written with size 0.
                    writer.integerText(assetSizes.value(value.sha256));
                }
            },
            it.value());
        writer.append(']');
    }
    writer.append("},\"name\":");
    writer.string(record.name());
    // Left out when the record has none, so read() can tell no parent from an empty one.
    if (record.parent()) {
        writer.append(",\"parent\":");
        writer.string(*record.parent());
    }
    writer.append(",\"type\":");
    writer.string(record.type());
    writer.append('}');
}

// Checks the whole text before it builds the record, so a failure gives an error and no partial
// record. The error is a short text: JSON for bad syntax, campo with the field's name for a value
// that cannot be read, senza nome for a missing type or name.
std::expected<RecordPayload::Read, QString> RecordPayload::read(QByteArrayView json)
{
    const auto malformed = [] { return std::unexpected(QStringLiteral("JSON")); };
    Reader reader(json);
    std::optional<QString> type;
    std::optional<QString> name;
    std::optional<QString> parent;
    // Gathered first because the record cannot be made without type and name, and write() puts
    // those after the fields.
    QList<std::pair<QString, SyncRecord::Value>> fields;
    QHash<QString, qint64> assetSizes;
    if (!reader.take('{'))
        return malformed();
    if (!reader.take('}')) {
        do {
            const std::optional<QString> key = reader.string();
            if (!key || !reader.take(':'))
                return malformed();
            if (*key == u"fields") {
                if (!reader.take('{'))
                    return malformed();
                // With no fields, `continue` goes to the condition of the outer loop, which still
                // looks for the comma before the next key.
                if (reader.take('}'))
                    continue;
                do {
                    std::optional<QString> field = reader.string();
                    if (!field || !reader.take(':'))
                        return malformed();
                    qint64 size = 0;
                    std::optional<SyncRecord::Value> value = fieldValue(reader, size);
                    // One unreadable field fails the whole payload; it is not left out of the
                    // record.
                    if (!value)
                        return std::unexpected(QStringLiteral("campo ") + *field);
                    // Sizes are returned apart from the record, by field name here and not by hash
                    // as write() takes them. An asset that states no size gets 0.
                    if (std::holds_alternative<SyncAsset>(*value))
                        assetSizes.insert(*field, size);
                    fields.append({std::move(*field), std::move(*value)});
                } while (reader.take(','));
                if (!reader.take('}'))
                    return malformed();
            } else if (*key == u"type" || *key == u"name" || *key == u"parent") {
                // A key that comes twice keeps its last text.
                std::optional<QString> text = reader.string();
                if (!text)
                    return malformed();
                (*key == u"type" ? type : *key == u"name" ? name : parent) = std::move(text);
            } else if (!reader.skipValue()) {
                return malformed();
            }
        } while (reader.take(','));
        if (!reader.take('}'))
            return malformed();
    }
    // Only white space may follow the closing brace.
    if (!reader.atEnd())
        return malformed();
    // An empty type or name counts as missing, and {} ends here too.
    if (!type || !name || type->isEmpty() || name->isEmpty())
        return std::unexpected(QStringLiteral("senza nome"));

    Read read{.record = SyncRecord(*type, *name), .assetSizes = std::move(assetSizes)};
    // Set whenever the key was there, even with empty text.
    if (parent)
        read.record.setParent(*parent);
    // Set in the order of the text, each through the setter of its own type; the last branch takes
    // what is left, the assets.
    for (const auto &[key, value] : std::as_const(fields)) {
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    read.record.setString(key, v);
                else if constexpr (std::is_same_v<T, qint64>)
                    read.record.setInt(key, v);
                else if constexpr (std::is_same_v<T, double>)
                    read.record.setDouble(key, v);
                else if constexpr (std::is_same_v<T, QDateTime>)
                    read.record.setDate(key, v);
                else
                    read.record.setAsset(key, v);
            },
            value);
    }
    return read;
}
