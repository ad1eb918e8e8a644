/*
 * Turns Qt's JSON and variant values into bytes with a fixed layout, and reads bytes back into
 * objects and arrays. The write functions each run one Writer, which walks the value recursively,
 * sorts object keys and appends to a single buffer, with doubles laid out by formatDouble(). The
 * parse functions go through Qt's parser and, where the bytes call for it, rebuild the tree so
 * that its texts compare as expected. The getters at the end look up one key and give a value only
 * when it has the asked type.
 */
#include "Core/base/Json.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace Json {

namespace {

// The shortest digits that read back to the same double, laid out as Swift's
// Double.description does: plain decimals from 1e-4 up to 2^54, exponent form
// outside that range ("1e-07", "1e+21"), so every stored file reads the same.
QByteArray formatDouble(double value, bool keepFraction)
{
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    // Qt reads "-0.0" back as the integer 0: zero is written without a sign, so that a file
    // rewritten after reading stays the same.
    if (value == 0.0)
        value = 0.0;

    // Without a precision, to_chars gives the shortest digits that round-trip, always as one
    // digit, an optional fraction and an exponent: 1234.5 becomes "1.2345e+03". The rest of the
    // function only moves the point. The buffer is not null-terminated, so the text is bounded by
    // result.ptr.
    char sci[64];
    const std::to_chars_result result = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    if (result.ec != std::errc())
        return QByteArrayLiteral("null");
    const std::string_view text(sci, static_cast<size_t>(result.ptr - sci));

    const bool negative = text.front() == '-';
    const size_t ePos = text.find('e');
    const std::string_view mantissa = text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    const char *exponentText = text.data() + ePos + 1;
    // from_chars takes a minus sign but not a plus, and would leave the exponent at 0.
    if (*exponentText == '+')
        ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, text.data() + text.size(), exponent);

    // The digits without their point, which stands after the first one: 1234.5 gives "12345" with
    // exponent 3.
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }

    QByteArray out;
    if (negative)
        out.append('-');

    const double magnitude = std::fabs(value);
    // The lower bound looks at the decimal exponent, the upper one at the value itself: 1e16 lies
    // below 2^54 and is written in full, 1e17 as "1e+17".
    const bool exponential = magnitude != 0.0 && (exponent < -4 || magnitude > 0x1p54);
    if (exponential) {
        out.append(digits.front());
        if (digits.size() > 1) {
            out.append('.');
            out.append(digits.data() + 1, static_cast<qsizetype>(digits.size() - 1));
        }
        out.append('e');
        out.append(exponent < 0 ? '-' : '+');
        const int absExponent = std::abs(exponent);
        // The exponent has at least two digits: 1.5e-7 gives "1.5e-07".
        if (absExponent < 10)
            out.append('0');
        out.append(QByteArray::number(absExponent));
        return out;
    }

    const auto digitCount = static_cast<int>(digits.size());
    // The value is below 1, so zeros fill the gap after the point: 0.00123 has digits "123" and
    // exponent -3, which makes "0." + "00" + "123".
    if (exponent < 0) {
        out.append("0.");
        out.append(QByteArray(-exponent - 1, '0'));
        out.append(digits.data(), digitCount);
    } else if (exponent + 1 < digitCount) {
        // The point falls inside the digits: for 1234.5, four of the five go before it.
        out.append(digits.data(), exponent + 1);
        out.append('.');
        out.append(digits.data() + exponent + 1, digitCount - exponent - 1);
    } else {
        // A whole number, padded up to its size: 1200 has digits "12" and exponent 3, so two zeros
        // follow. Only this branch adds ".0"; the exponent form never gets it.
        out.append(digits.data(), digitCount);
        out.append(QByteArray(exponent + 1 - digitCount, '0'));
        if (keepFraction)
            out.append(".0");
    }
    return out;
}

// Appends one value to m_out. `depth` is the nesting level of the value being written, so its
// elements are indented at depth + 1 and its closing bracket at depth. The value methods write no
// space around themselves; separator() and close() put in the commas and line breaks.
class Writer
{
public:
    explicit Writer(const WriteOptions &options)
        : m_options(options)
    {
    }

    // Moves the buffer out, so it is called once, after the root value is written.
    QByteArray take() { return std::move(m_out); }

    void value(const QJsonValue &value, int depth)
    {
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            m_out.append("null");
            break;
        case QJsonValue::Bool:
            m_out.append(value.toBool() ? "true" : "false");
            break;
        case QJsonValue::Double:
            number(value);
            break;
        case QJsonValue::String:
            string(value.toString());
            break;
        case QJsonValue::Array:
            array(value.toArray(), depth);
            break;
        case QJsonValue::Object:
            object(value.toObject(), depth);
            break;
        }
    }

    // Walks variants directly and turns to Qt's JSON conversion only for types not listed here.
    // Lists and maps may nest any of these types, as each element comes back through this method.
    void variant(const QVariant &value, int depth)
    {
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            m_out.append("null");
            break;
        case QMetaType::Bool:
            m_out.append(value.toBool() ? "true" : "false");
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
            integer(value.toLongLong());
            break;
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            // integer() takes a qint64, so a larger unsigned number goes out as a double and may
            // lose digits: 2^64 - 1 is written as 1.8446744073709552e+19.
            const qulonglong number = value.toULongLong();
            if (number > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                m_out.append(formatDouble(static_cast<double>(number), m_options.wholeDoubleFraction));
            else
                integer(static_cast<qint64>(number));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            // A float is widened first and shows the digits of the double: 0.1f gives
            // 0.10000000149011612.
            m_out.append(formatDouble(value.toDouble(), m_options.wholeDoubleFraction));
            break;
        case QMetaType::QString:
            string(value.toString());
            break;
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            // An empty list stays "[]" even in pretty form; close() would put a line break between
            // the brackets.
            if (list.isEmpty()) {
                m_out.append("[]");
                return;
            }
            m_out.append('[');
            bool first = true;
            for (const QVariant &element : list) {
                separator(first, depth + 1);
                variant(element, depth + 1);
            }
            close(']', depth);
            break;
        }
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash: {
            // Map and hash both end up in a vector, because a hash has no fixed order and
            // members() sorts anyway.
            std::vector<std::pair<QString, QVariant>> members;
            if (value.typeId() == QMetaType::QVariantMap) {
                const QVariantMap map = value.toMap();
                for (auto it = map.cbegin(); it != map.cend(); ++it)
                    members.emplace_back(it.key(), it.value());
            } else {
                const QVariantHash hash = value.toHash();
                for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                    members.emplace_back(it.key(), it.value());
            }
            // `this->` is needed: the local vector hides the method of the same name, as the
            // parameter `value` does further down.
            this->members(std::move(members), depth, [this](const QVariant &member, int d) { variant(member, d); });
            break;
        }
        case QMetaType::QJsonValue:
            this->value(value.toJsonValue(), depth);
            break;
        case QMetaType::QJsonObject:
            object(value.toJsonObject(), depth);
            break;
        case QMetaType::QJsonArray:
            array(value.toJsonArray(), depth);
            break;
        default:
            // Other types are written as whatever QJsonValue makes of them.
            this->value(QJsonValue::fromVariant(value), depth);
            break;
        }
    }

    void array(const QJsonArray &array, int depth)
    {
        if (array.isEmpty()) {
            m_out.append("[]");
            return;
        }
        m_out.append('[');
        bool first = true;
        for (const QJsonValue &element : array) {
            separator(first, depth + 1);
            value(element, depth + 1);
        }
        close(']', depth);
    }

    void object(const QJsonObject &object, int depth)
    {
        std::vector<std::pair<QString, QJsonValue>> members;
        members.reserve(static_cast<size_t>(object.size()));
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.emplace_back(it.key(), it.value());
        this->members(std::move(members), depth, [this](const QJsonValue &member, int d) { value(member, d); });
    }

private:
    // Shared by JSON objects and variant maps; `writeValue` writes one member's value at the depth
    // it is given. The vector is taken by value so that it can be sorted here. The order is by
    // code unit, not by language, so "Z" comes before "a". In pretty form a member reads "key" :
    // value, with a space on both sides of the colon.
    template <typename Value, typename WriteValue>
    void members(std::vector<std::pair<QString, Value>> members, int depth, WriteValue writeValue)
    {
        if (members.empty()) {
            m_out.append("{}");
            return;
        }
        // QString's operator< compares UTF-16 code units, the order the stored files use.
        std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        m_out.append('{');
        bool first = true;
        for (const auto &[key, member] : members) {
            separator(first, depth + 1);
            string(key);
            m_out.append(m_options.pretty ? " : " : ":");
            writeValue(member, depth + 1);
        }
        close('}', depth);
    }

    void integer(qint64 number)
    {
        // The longest qint64, -9223372036854775808, has 20 characters, so to_chars cannot run out
        // of room.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        m_out.append(buffer, static_cast<qsizetype>(result.ptr - buffer));
    }

    // Called before each element. `first` belongs to the caller's loop and is cleared here, so the
    // comma is left out once per container.
    void separator(bool &first, int depth)
    {
        if (!first)
            m_out.append(',');
        first = false;
        if (m_options.pretty) {
            m_out.append('\n');
            indent(depth);
        }
    }

    // For containers with at least one element; the bracket goes on its own line at the depth of
    // the container.
    void close(char bracket, int depth)
    {
        if (m_options.pretty) {
            m_out.append('\n');
            indent(depth);
        }
        m_out.append(bracket);
    }

    void indent(int depth) { m_out.append(QByteArray(2 * depth, ' ')); }

    void number(const QJsonValue &value)
    {
        // Qt keeps integers apart from doubles; only the CBOR view tells them apart.
        const QCborValue cbor = QCborValue::fromJsonValue(value);
        if (cbor.isInteger()) {
            integer(cbor.toInteger());
            return;
        }
        m_out.append(formatDouble(value.toDouble(), m_options.wholeDoubleFraction));
    }

    void string(const QString &text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        m_out.append('"');
        // UTF-8 has no form for half a surrogate pair, and Qt's reader drops a U+FEFF written
        // as is: both are written as escapes, which it turns back into the same code unit.
        qsizetype from = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t unit = text.at(i).unicode();
            if (!QChar::isSurrogate(unit) && unit != 0xFEFF)
                continue;
            // A complete pair stays in the run, since toUtf8() turns it into one four-byte
            // sequence. Skipping its low half keeps that from being taken for a lone one.
            if (QChar::isHighSurrogate(unit) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            escaped(QStringView(text).mid(from, i - from).toUtf8());
            m_out.append("\\u");
            // Four hex digits, highest first, zeros included.
            for (int shift = 12; shift >= 0; shift -= 4)
                m_out.append(hex[(unit >> shift) & 0xf]);
            from = i + 1;
        }
        escaped(QStringView(text).mid(from).toUtf8());
        m_out.append('"');
    }

    // Works on bytes: those of a multi-byte character are all 0x80 or above, so they match no case
    // and pass through unchanged.
    void escaped(const QByteArray &utf8)
    {
        static constexpr char hex[] = "0123456789abcdef";
        for (const char c : utf8) {
            // Where char is signed, such bytes would be negative and fall under the control
            // character test below.
            const auto byte = static_cast<unsigned char>(c);
            switch (byte) {
            case '"':
                m_out.append("\\\"");
                break;
            case '\\':
                m_out.append("\\\\");
                break;
            case '/':
                m_out.append(m_options.escapeSlash ? "\\/" : "/");
                break;
            case '\b':
                m_out.append("\\b");
                break;
            case '\f':
                m_out.append("\\f");
                break;
            case '\n':
                m_out.append("\\n");
                break;
            case '\r':
                m_out.append("\\r");
                break;
            case '\t':
                m_out.append("\\t");
                break;
            default:
                if (byte < 0x20) {
                    m_out.append("\\u00");
                    m_out.append(hex[byte >> 4]);
                    m_out.append(hex[byte & 0xf]);
                } else {
                    m_out.append(c);
                }
            }
        }
    }

    WriteOptions m_options;
    QByteArray m_out;
};

QString asIs(const QString &text)
{
    return text;
}

// A lone half of a surrogate pair as U+FFFD; the text itself when it has none.
QString wellFormed(const QString &text)
{
    // Stays null until the first lone half turns up, so a well-formed text is returned without a
    // copy.
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (out.isNull())
            out = text;
        // One unit replaces one unit, so indices into `text` and `out` stay in step.
        out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out.isNull() ? text : out;
}

// Made again from the texts as QString gives them (through `text`), so that equal texts
// compare equal.
QJsonValue rebuilt(const QJsonValue &value, QString (*text)(const QString &) = asIs)
{
    // Recurses through objects and arrays; numbers, booleans and null are passed on untouched. If
    // `text` maps two keys of an object to the same one, as wellFormed() can with two different
    // lone halves, insert() replaces the earlier member and the last one visited stays.
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.constBegin(); it != in.constEnd(); ++it)
            out.insert(text(it.key()), rebuilt(it.value(), text));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray())
            out.append(rebuilt(element, text));
        return out;
    }
    if (value.isString())
        return text(value.toString());
    return value;
}

// None on any syntax error. The rebuild copies the whole tree, so it runs only when the bytes hold
// the mark somewhere.
std::optional<QJsonDocument> parse(const QByteArray &bytes)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // Qt keeps a text that starts with a raw U+FEFF as its bytes but drops the mark when it
    // makes the QString, so such a key or value neither equals the text it reads as nor is found
    // by it.
    if (bytes.contains("\xEF\xBB\xBF")) {
        if (document.isObject())
            document.setObject(rebuilt(document.object()).toObject());
        else if (document.isArray())
            document.setArray(rebuilt(document.array()).toArray());
    }
    return document;
}

} // namespace

// Each call has its own Writer. The root is at depth 0, so its closing bracket is not indented.
QByteArray write(const QJsonValue &value, const WriteOptions &options)
{
    Writer writer(options);
    writer.value(value, 0);
    return writer.take();
}

QByteArray write(const QJsonObject &object, const WriteOptions &options)
{
    Writer writer(options);
    writer.object(object, 0);
    return writer.take();
}

QByteArray write(const QJsonArray &array, const WriteOptions &options)
{
    Writer writer(options);
    writer.array(array, 0);
    return writer.take();
}

QByteArray writeVariant(const QVariant &value, const WriteOptions &options)
{
    Writer writer(options);
    writer.variant(value, 0);
    return writer.take();
}

// The same layout as in a written file, so "null" for infinity and NaN.
QString number(double value, bool keepFraction)
{
    return QString::fromLatin1(formatDouble(value, keepFraction));
}

std::optional<QJsonObject> parseObject(const QByteArray &bytes)
{
    const std::optional<QJsonDocument> document = parse(bytes);
    // Valid JSON whose root is an array gives none as well.
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

std::optional<QJsonObject> parseForeignObject(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = parseObject(bytes);
    // Only an escape can name a surrogate: UTF-8 has no form for one.
    if (!object || !(bytes.contains("\\ud") || bytes.contains("\\uD")))
        return object;
    return rebuilt(*object, wellFormed).toObject();
}

std::optional<QJsonArray> parseArray(const QByteArray &bytes)
{
    const std::optional<QJsonDocument> document = parse(bytes);
    if (!document || !document->isArray())
        return std::nullopt;
    return document->array();
}

std::optional<QString> string(const QJsonObject &object, const QString &key)
{
    // A missing key gives an undefined value, which fails the type test; so missing, null and
    // wrongly typed all read as none in these getters.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> number(const QJsonObject &object, const QString &key)
{
    // isDouble() holds for integers too; those beyond 2^53 may be rounded here, which integer()
    // avoids.
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // An integer is taken as it is, without a detour through double that could round it.
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (cbor.isInteger())
        return cbor.toInteger();
    // A double counts only when it is whole and fits: 1e3 gives 1000, 2.5 and 1e19 give none. The
    // range test must come before the cast, which is undefined for values outside qint64.
    const double d = value.toDouble();
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -0x1p63 || d >= 0x1p63)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<bool> boolean(const QJsonObject &object, const QString &key)
{
    // No conversion: 1 and "true" are not booleans here.
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QJsonObject> object(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<QJsonArray> array(const QJsonObject &object, const QString &key)
{
    // An empty array is a value, distinct from none.
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

} // namespace Json
