// Verifying a downloaded update: the streaming SHA-256 of a 600 MB package beside sha256sum of
// the same file in the same run, and the stage's model step for a 550 MB model (a clone or a
// hard link, never a copy, on one filesystem).
#include "bench/BenchWorkspace.h"
#include "maintenance/UpdateStaging.h"
#include "maintenance/UpdateTrust.h"

#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

QString bigFile(const QString &name, qint64 megabytes)
{
    const QString path = BenchWorkspace::folder().path() + u'/' + name;
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    QByteArray block(1 << 20, '\0');
    for (qint64 i = 0; i < megabytes; ++i) {
        block[0] = static_cast<char>(i);
        file.write(block);
    }
    return path;
}

void ourDigest(benchmark::State &state)
{
    const QString package = bigFile(u"package.tar.xz"_qs, 600);
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateTrust::sha256(package));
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
}

} // namespace

BENCHMARK(ourDigest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(modelStep)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
