// The synced transcript of a three-hour meeting: its rows built from 4,000 segments and 60
// moments, and one playback tick (the position moves, the active row changes, the two rows
// are told). Targets: the build under 20 ms, a tick under 1 ms.

#include "ui/notes/SyncedTranscriptModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

constexpr int segmentCount = 4000;
constexpr double meetingLength = 3 * 3600.0;

QList<TranscriptSegment> segments()
{
    QList<TranscriptSegment> list;
    list.reserve(segmentCount);
    const double step = meetingLength / segmentCount;
    for (int i = 0; i < segmentCount; ++i)
        list.append({i * step,
            i * step + step * 0.9,
            QStringLiteral("Frase %1 sul budget del trimestre e sulla roadmap del prodotto.").arg(i),
            i % 5 < 3 ? TranscriptSegment::Speaker::me : TranscriptSegment::Speaker::other});
    return list;
}

QList<Moment> moments()
{
    QList<Moment> list;
    for (int i = 0; i < 60; ++i)
        list.append(Moment{meetingLength - i * 177.0});
    return list;
}

void BM_BuildRows(benchmark::State &state)
{
    const QList<TranscriptSegment> all = segments();
    const QList<Moment> marks = moments();
    for (auto _ : state) {
        SyncedTranscriptModel model;
        model.setContent(all, marks);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

void BM_PlaybackTick(benchmark::State &state)
{
    SyncedTranscriptModel model;
    model.setContent(segments(), moments());
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&changed] { ++changed; });
    double at = 0;
    for (auto _ : state) {
        at += 3; // a bit more than one segment a tick: every tick moves the active row
        if (at > meetingLength)
            at = 0;
        model.setPosition(at);
        benchmark::DoNotOptimize(model.activeRow());
    }
    benchmark::DoNotOptimize(changed);
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
