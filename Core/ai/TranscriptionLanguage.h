#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace TranscriptionLanguages {
Q_NAMESPACE

// The language recordings are transcribed in; `auto` follows the interface language.
enum class TranscriptionLanguage { auto_, it, en, es, fr, de, pt };
Q_ENUM_NS(TranscriptionLanguage)

[[nodiscard]] QList<TranscriptionLanguage> allCases();
// "auto", "it", "en", "es", "fr", "de", "pt".
[[nodiscard]] QString rawValue(TranscriptionLanguage language);
[[nodiscard]] std::optional<TranscriptionLanguage> fromRaw(const QString &raw);

// "transcriptionLanguage" matched exactly; absent or anything else is `auto`.
[[nodiscard]] TranscriptionLanguage current();

[[nodiscard]] QString label(TranscriptionLanguage language);
// Absent for `auto`: callers fall back to the interface language.
[[nodiscard]] std::optional<QString> whisperCode(TranscriptionLanguage language);
[[nodiscard]] std::optional<QString> speechLocale(TranscriptionLanguage language);

} // namespace TranscriptionLanguages

using TranscriptionLanguage = TranscriptionLanguages::TranscriptionLanguage;
