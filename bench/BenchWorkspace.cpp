#include "bench/BenchWorkspace.h"

#include "Core/files/Defaults.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace BenchWorkspace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

int run(int argc, char **argv, const std::function<void()> &setUp)
{
    QCoreApplication app(argc, argv);
    if (!folder().isValid())
        return 1;
    const QByteArray home = QFile::encodeName(folder().path() + QStringLiteral("/home"));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    Defaults::resetSharedForTests(folder().path() + QStringLiteral("/defaults.json"));
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchWorkspace
