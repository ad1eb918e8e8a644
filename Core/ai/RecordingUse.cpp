#include "Core/ai/RecordingUse.h"

#include <QCoreApplication>

namespace RecordingUses {

QList<RecordingUse> allCases()
{
    return {RecordingUse::lezioni, RecordingUse::riunioni, RecordingUse::tutto};
}

QString rawValue(RecordingUse use)
{
    switch (use) {
    case RecordingUse::lezioni:
        return QStringLiteral("lezioni");
    case RecordingUse::riunioni:
        return QStringLiteral("riunioni");
    case RecordingUse::tutto:
        return QStringLiteral("tutto");
    }
    return QStringLiteral("tutto");
}

std::optional<RecordingUse> fromRaw(const QString &raw)
{
    for (RecordingUse use : allCases())
        if (rawValue(use) == raw)
            return use;
    return std::nullopt;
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
    return QCoreApplication::translate("RecordingUse", "Di tutto");
}

RecordingUse fromTemplateID(const QString &templateID)
{
    if (templateID == QLatin1String("lezione"))
        return RecordingUse::lezioni;
    if (templateID == QLatin1String("riunione"))
        return RecordingUse::riunioni;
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
