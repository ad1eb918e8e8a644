#pragma once

#include <QList>
#include <QString>

#include <optional>

// How long an AI note is; the raw text is what settings and "meta.json" store.
enum class SummaryDetail { sintetico, standard, dettagliato };

namespace SummaryDetails {

inline QList<SummaryDetail> allCases()
{
    return {SummaryDetail::sintetico, SummaryDetail::standard, SummaryDetail::dettagliato};
}

inline QString rawValue(SummaryDetail detail)
{
    switch (detail) {
    case SummaryDetail::sintetico:
        return QStringLiteral("sintetico");
    case SummaryDetail::standard:
        return QStringLiteral("standard");
    case SummaryDetail::dettagliato:
        return QStringLiteral("dettagliato");
    }
    return QStringLiteral("standard");
}

inline std::optional<SummaryDetail> fromRaw(const QString &raw)
{
    for (SummaryDetail detail : allCases())
        if (rawValue(detail) == raw)
            return detail;
    return std::nullopt;
}

} // namespace SummaryDetails
