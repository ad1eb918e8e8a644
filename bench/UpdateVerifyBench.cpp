// Verifying a downloaded update: the streaming SHA-256 of a 600 MB package beside sha256sum of
// the same file in the same run (the digest should stay within 1.1× of the tool's time), and
// the stage's model step for a 550 MB model (a clone or a hard link, never a copy, on one
// filesystem: under 50 ms).
#include "bench/BenchWorkspace.h"
#include "maintenance/UpdateStaging.h"
#include "maintenance/UpdateTrust.h"

#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

// A sparse file in the run's temporary folder: the digest costs the same over any bytes, and
// the machine's disk is spared the gigabyte. Each benchmark removes its file when done.
QString bigFile(const QString &name, qint64 megabytes)
{
    const QString path = BenchWorkspace::folder().path() + u'/' + name;
    QFile file(path);
    if (file.size() != megabytes << 20 && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.resize(megabytes << 20);
    return path;
}

void ourDigest(benchmark::State &state)
{
    const QString package = bigFile(u"package.tar.xz"_qs, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateTrust::sha256(package));
    state.SetBytesProcessed(state.iterations() * (qint64(600) << 20));
}

void sha256sum(benchmark::State &state)
{
    const QString package = bigFile(u"package.tar.xz"_qs, 600);
    for (auto _ : state) {
        QProcess tool;
        tool.start(u"sha256sum"_qs, {package});
        tool.waitForFinished(-1);
        benchmark::DoNotOptimize(tool.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * (qint64(600) << 20));
    QFile::remove(package);
}

void modelStep(benchmark::State &state)
{
    const QString model = bigFile(u"model.bin"_qs, 550);
    const QString target = BenchWorkspace::folder().path() + u"/staged-model.bin"_qs;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UpdateStaging::placeModel(model, target));
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    QFile::remove(model);
}

} // namespace

// The tool runs right after our digest, over the same file, which it then removes.
BENCHMARK(ourDigest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(modelStep)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
