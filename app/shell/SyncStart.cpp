/*
 * Provides a sync engine for systems without one: it stores the busy function without calling it,
 * and starting it only writes a log line.
 */
#include "app/shell/SyncStart.h"

#include "Core/base/Log.h"

namespace {

class InertSyncStart final : public SyncStart
{
public:
    void setBusyProvider(std::function<bool()> provider) override { m_provider = std::move(provider); }
    void start() override { Log::line(Log::Area::sync, u"sincronizzazione non disponibile su questo sistema"_qs); }

private:
    std::function<bool()> m_provider;
};

} // namespace

std::unique_ptr<SyncStart> SyncStart::inert()
{
    return std::make_unique<InertSyncStart>();
}
