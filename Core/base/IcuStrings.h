#pragma once

#include <QString>

#include <unicode/unistr.h>

// QString and icu::UnicodeString are both UTF-16: conversions are plain copies (or aliases).
namespace IcuStrings {

// A read-only alias of the QString's buffer: valid while `text` lives unchanged.
inline icu::UnicodeString alias(const QString &text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.constData()), int32_t(text.size()));
}

inline icu::UnicodeString copy(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.constData()), int32_t(text.size()));
}

inline QString toQString(const icu::UnicodeString &text)
{
    return QString::fromUtf16(text.getBuffer(), text.length());
}

} // namespace IcuStrings
