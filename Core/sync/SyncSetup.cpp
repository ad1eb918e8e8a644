#include "Core/sync/SyncSetup.h"

#include <QCoreApplication>

namespace SyncSetup {

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(SyncSetup)
};

Runner &installed()
{
    static Runner runner;
    return runner;
}

} // namespace

void setRunner(Runner runner)
{
    installed() = std::move(runner);
}

bool isAvailable()
{
    return bool(installed());
}

QCoro::Task<Result> run(Request request)
{
    // Copied: the runner may be replaced while this one still runs.
    const Runner runner = installed();
    if (!runner)
        co_return std::unexpected(Texts::tr("Questa versione di Norvane non sa sincronizzare."));
    co_return co_await runner(std::move(request));
}

} // namespace SyncSetup
