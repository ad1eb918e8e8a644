/*
 * Provides an updater for builds or systems where updating is unavailable: each request only
 * writes a log line, and no version is ever ready.
 */
#include "app/shell/UpdateChecks.h"

#include "Core/base/Log.h"

namespace {

// problem() and setChangeHandler() stay as the base class has them: no problem, and the handler is
// dropped.
class InertUpdateChecks final : public UpdateChecks
{
public:
    void checkInBackground() override { say(u"controllo automatico"_qs); }
    void checkManually() override { say(u"controllo richiesto"_qs); }
    void installOnQuit() override { say(u"nessun aggiornamento da installare all'uscita"_qs); }
    void installAndRelaunch() override { say(u"nessun aggiornamento da installare"_qs); }
    std::optional<QString> readyVersion() const override { return std::nullopt; }

private:
    static void say(const QString &what)
    {
        Log::line(Log::Area::updater, u"aggiornamenti non disponibili: "_qs + what);
    }
};

} // namespace

std::unique_ptr<UpdateChecks> UpdateChecks::inert()
{
    return std::make_unique<InertUpdateChecks>();
}
