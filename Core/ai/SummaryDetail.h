#pragma once

#include "Core/base/RawEnum.h"
#include "Core/base/SettingsKeys.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace SummaryDetails {
Q_NAMESPACE

// How long an AI note is; the raw text is what settings and "meta.json" store.
enum class SummaryDetail { sintetico, standard, dettagliato };
Q_ENUM_NS(SummaryDetail)

inline constexpr auto rawTexts = rawEnum<SummaryDetail>({
    {SummaryDetail::sintetico, u"sintetico"},
    {SummaryDetail::standard, u"standard"},
    {SummaryDetail::dettagliato, u"dettagliato"},
});

inline QList<SummaryDetail> allCases()
{
    return rawTexts.allCases();
}

inline QString rawValue(SummaryDetail detail)
{
    return rawTexts.raw(detail);
}

inline std::optional<SummaryDetail> fromRaw(const QString &raw)
{
    return rawTexts.fromRaw(raw);
}

// The user's default detail ("summaryDetail"); standard when absent or unknown.
inline SummaryDetail stored()
{
    return fromRaw(SettingsKeys::text(SettingsKeys::summaryDetail)).value_or(SummaryDetail::standard);
}

// The name shown in pickers (translated; the keys are the Italian labels).
inline QString label(SummaryDetail detail)
{
    switch (detail) {
    case SummaryDetail::sintetico:
        return QCoreApplication::translate("SummaryDetail", "Sintetico");
    case SummaryDetail::standard:
        return QCoreApplication::translate("SummaryDetail", "Standard");
    case SummaryDetail::dettagliato:
        return QCoreApplication::translate("SummaryDetail", "Dettagliato");
    }
    return QCoreApplication::translate("SummaryDetail", "Standard");
}

// The instruction on length that the note writer appends to a template's system prompt.
inline QString directive(SummaryDetail detail)
{
    switch (detail) {
    case SummaryDetail::sintetico:
        return QStringLiteral("\n\nLIVELLO DI DETTAGLIO: sintetico. Note brevi e di alto livello: un riassunto di 2-4 "
                              "frasi e solamente i punti più importanti.");
    case SummaryDetail::standard:
        return QStringLiteral(
            "\n\nLIVELLO DI DETTAGLIO: standard. Riporta TUTTI i punti rilevanti, non solo i principali: espandi le "
            "sezioni quanto serve e non omettere alcuna decisione, cifra, nome, scadenza o azione citata nella "
            "trascrizione. Le indicazioni di lunghezza nella struttura sono indicative: la completezza viene prima.");
    case SummaryDetail::dettagliato:
        return QStringLiteral(
            "\n\nLIVELLO DI DETTAGLIO: massimo. Sii esaustivo: riporta ogni tema, decisione, cifra, scadenza ed "
            "esempio emerso, con sotto-punti dove utili. Non riassumere a scapito della completezza: nelle note non "
            "deve andare perso nulla di importante.");
    }
    return directive(SummaryDetail::standard);
}

} // namespace SummaryDetails

using SummaryDetail = SummaryDetails::SummaryDetail;
