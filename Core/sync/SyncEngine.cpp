#include "Core/sync/SyncEngine.h"

#include "Core/base/Defaults.h"
#include "Core/base/Log.h"

bool SyncEngine::isEnabledByUser(const Defaults &defaults)
{
    return defaults.boolean(QStringLiteral("syncEnabled")).value_or(false);
}

bool SyncEngine::isEnabledByUser()
{
    return isEnabledByUser(Defaults::shared());
}

bool SyncEngine::syncsAudio(const Defaults &defaults)
{
    return defaults.boolean(QStringLiteral("syncAudio")).value_or(false);
}

bool SyncEngine::syncsAudio()
{
    return syncsAudio(Defaults::shared());
}

void SyncEngine::log(const QString &line)
{
    Log::line(Log::Area::sync, line);
}
