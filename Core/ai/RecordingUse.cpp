/*
 * Converts the recording choice to and from its stored text, its translated label and a note
 * template id. The raw texts sit in one table that serves both directions, while labels and
 * template ids are chosen by switches.
 */
#include "Core/ai/RecordingUse.h"

#include "Core/base/RawEnum.h"

#include <QCoreApplication>

namespace RecordingUses {

namespace {

constexpr auto s_raw = rawEnum<RecordingUse>({
    {RecordingUse::lezioni, u"lezioni"},
    {RecordingUse::riunioni, u"riunioni"},
    {RecordingUse::tutto, u"tutto"},
});

} // namespace

QList<RecordingUse> allCases()
{
    return s_raw.allCases();
}

QString rawValue(RecordingUse use)
{
    return s_raw.raw(use);
}

std::optional<RecordingUse> fromRaw(const QString &raw)
{
    return s_raw.fromRaw(raw);
}

QString label(RecordingUse use)
{
    switch (use) {
    case RecordingUse::lezioni:
        return QCoreApplication::translate("RecordingUse", "Lezioni");
    case RecordingUse::riunioni:
        return QCoreApplication::translate("RecordingUse", "Riunioni");
    case RecordingUse::tutto:
        return QCoreApplication::translate("RecordingUse", "Di tutto");
    }
    // Reached only by a value outside the enum, which then reads like `tutto`.
    return QCoreApplication::translate("RecordingUse", "Di tutto");
}

RecordingUse fromTemplateID(const QString &templateID)
{
    if (templateID == QLatin1String("lezione"))
        return RecordingUse::lezioni;
    if (templateID == QLatin1String("riunione"))
        return RecordingUse::riunioni;
    // The way back is not exact: "intervista" becomes `tutto`, which templateID turns into
    // "generale". Storing the result would replace the more specific id.
    return RecordingUse::tutto;
}

QString templateID(RecordingUse use)
{
    switch (use) {
    case RecordingUse::lezioni:
        return QStringLiteral("lezione");
    case RecordingUse::riunioni:
        return QStringLiteral("riunione");
    case RecordingUse::tutto:
        return QStringLiteral("generale");
    }
    return QStringLiteral("generale");
}

} // namespace RecordingUses
