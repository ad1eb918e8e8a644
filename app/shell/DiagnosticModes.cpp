/*
 * Supplies diagnostic modes that run nothing: starting them only writes one log line, worded by
 * whether this launch named one of the modes.
 */
#include "app/shell/DiagnosticModes.h"

#include "Core/base/Log.h"
#include "app/shell/LaunchOptions.h"

#include <algorithm>

namespace {

class InertDiagnosticModes final : public DiagnosticModes
{
public:
    void start(const LaunchOptions &options) override
    {
        static const QString keys[] = {u"migrateNotes"_qs,
            u"dossierDump"_qs,
            u"briefDump"_qs,
            u"noteDump"_qs,
            u"momentsProbe"_qs,
            u"transcribeProbe"_qs};
        // Presence alone counts: "-noteDump" with whatever value follows it selects the longer
        // message, and the value itself is not looked at.
        const bool asked
            = std::ranges::any_of(keys, [&](const QString &key) { return options.string(key).has_value(); });
        Log::line(Log::Area::norvane,
            asked ? u"modalità diagnostiche non disponibili: l'opzione è ignorata"_qs
                  : u"modalità diagnostiche non disponibili"_qs);
    }
};

} // namespace

std::unique_ptr<DiagnosticModes> DiagnosticModes::inert()
{
    return std::make_unique<InertDiagnosticModes>();
}
