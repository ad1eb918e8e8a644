/*
 * Answers the questions about a transcription language from one table holding its stored text,
 * label and locale. Lookups by language go through rowOf, while fromRaw searches the stored texts.
 * The current choice is read from the settings on each call.
 */
#include "Core/ai/TranscriptionLanguage.h"

#include "Core/base/SettingsKeys.h"

#include <QCoreApplication>

namespace {

struct Row {
    TranscriptionLanguage language;
    const char16_t *raw;
    const char16_t *label;
    const char16_t *locale;
};

// The order is the one allCases returns. The `auto_` row must stay first because rowOf falls back
// to it; its null label and locale mark values that the functions below supply or report as
// absent.
constexpr Row rows[] = {
    {TranscriptionLanguage::auto_, u"auto", nullptr, nullptr},
    {TranscriptionLanguage::it, u"it", u"Italiano", u"it-IT"},
    {TranscriptionLanguage::en, u"en", u"English", u"en-US"},
    {TranscriptionLanguage::es, u"es", u"Español", u"es-ES"},
    {TranscriptionLanguage::fr, u"fr", u"Français", u"fr-FR"},
    {TranscriptionLanguage::de, u"de", u"Deutsch", u"de-DE"},
    {TranscriptionLanguage::pt, u"pt", u"Português", u"pt-PT"},
};

const Row &rowOf(TranscriptionLanguage language)
{
    for (const Row &row : rows)
        if (row.language == language)
            return row;
    return rows[0];
}

} // namespace

namespace TranscriptionLanguages {

QList<TranscriptionLanguage> allCases()
{
    QList<TranscriptionLanguage> all;
    for (const Row &row : rows)
        all.append(row.language);
    return all;
}

QString rawValue(TranscriptionLanguage language)
{
    return QString::fromUtf16(rowOf(language).raw);
}

std::optional<TranscriptionLanguage> fromRaw(const QString &raw)
{
    // The comparison is exact and case-sensitive: "it" matches, "IT" and "it-IT" do not.
    for (const Row &row : rows)
        if (raw == QString::fromUtf16(row.raw))
            return row.language;
    return std::nullopt;
}

TranscriptionLanguage current()
{
    return fromRaw(SettingsKeys::text(SettingsKeys::transcriptionLanguage)).value_or(TranscriptionLanguage::auto_);
}

QString label(TranscriptionLanguage language)
{
    const Row &row = rowOf(language);
    if (!row.label)
        return QCoreApplication::translate("TranscriptionLanguage", "Automatica (lingua dell'app)");
    return QString::fromUtf16(row.label);
}

std::optional<QString> whisperCode(TranscriptionLanguage language)
{
    if (language == TranscriptionLanguage::auto_)
        return std::nullopt;
    // For the other languages the stored text doubles as the code: `pt` gives "pt" here but
    // "pt-PT" from speechLocale. Changing a raw text therefore changes this code too.
    return rawValue(language);
}

std::optional<QString> speechLocale(TranscriptionLanguage language)
{
    const Row &row = rowOf(language);
    if (!row.locale)
        return std::nullopt;
    return QString::fromUtf16(row.locale);
}

} // namespace TranscriptionLanguages
