#include "bench/BenchWorkspace.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

#include <benchmark/benchmark.h>

namespace BenchWorkspace {

qint64 listAndReadMeta(const QString &root)
{
    qint64 bytes = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        bytes += FileIO::readData(it.next() + QStringLiteral("/meta.json")).data.size();
    return bytes;
}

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
