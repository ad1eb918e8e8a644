// reload() of a generated library against the floors of listing the root and reading every
// "meta.json" once, and of stat-ing every meeting folder and the files reload reads; one
// action toggled, from the call to the rebuilt lists; one write of the store's own (title,
// date, project) to its published row, beside a durable write of such a file; a project of a
// tenth of the library renamed, with the longest time the main thread was held meanwhile,
// against writing the same files. The writes run beside a CPU and disk load of the benchmark's
// own (MachineLoad). The size is NORVANE_BENCH_MEETINGS (10,000 by default).
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "bench/MachineLoad.h"
#include "tests/support/MeetingFixtures.h"

#include "Core/base/Json.h"
#include "Core/store/MetaFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// One generated library per size, made once and kept for the whole run.
QString libraryOf(int count)
{
    static QMap<int, QString> roots;
    if (!roots.contains(count)) {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/lib%1").arg(count);
        MeetingFixtures::generate(root, count);
        BenchWorkspace::backdate(root);
        roots.insert(count, root);
    }
    Defaults::shared().set(QStringLiteral("recordingsFolder"), roots.value(count));
    return roots.value(count);
}

void floorListAndReadMeta(benchmark::State &state)
{
    const QString root = libraryOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndReadMeta(root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void floorListAndStat(benchmark::State &state)
{
    const QString root = libraryOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchWorkspace::listAndStatFolders(root));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void storeReload(benchmark::State &state)
{
    libraryOf(int(state.range(0)));
    MeetingStore store;
    // The first reload of a library fills the full-text index on its own thread; later ones
    // only hand it their fingerprints. Neither belongs to reload()'s time, and left running
    // they would share the machine with the next reload.
    store.reload();
    MeetingIndex::shared().waitForIdle();
    for (auto _ : state) {
        store.reload();
        benchmark::DoNotOptimize(store.meetings().size());
        state.PauseTiming();
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
    }
    if (store.meetings().size() != state.range(0))
        state.SkipWithError("wrong number of meetings");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One action ticked and unticked in turn; each iteration is one call, timed to the moment the
// action list and the badge are rebuilt (the call returns then).
void actionToggle(benchmark::State &state)
{
    libraryOf(int(state.range(0)));
    // One store for every repetition, loaded once.
    static MeetingStore *loaded = [] {
        auto *made = new MeetingStore;
        made->reload();
        MeetingIndex::shared().waitForIdle();
        return made;
    }();
    MeetingStore &store = *loaded;
    const qsizetype middle = store.actions().size() / 2;
    const QString id = store.actions().value(middle).id();
    for (auto _ : state) {
        state.PauseTiming();
        // The item as the list holds it now: its done mark flips with every iteration.
        const ActionItem item = store.actions().value(middle);
        state.ResumeTiming();
        (void)store.toggleAction(item);
        benchmark::DoNotOptimize(store.actions().size());
        state.PauseTiming();
        MeetingIndex::shared().waitForIdle();
        if (store.actions().value(middle).id() != id || store.actions().value(middle).done == item.done)
            state.SkipWithError("the action was not toggled");
        state.ResumeTiming();
    }
}

// One store of the library, loaded once, for the write benchmarks.
MeetingStore &loadedStore()
{
    static MeetingStore *loaded = [] {
        libraryOf(BenchWorkspace::librarySize(10000));
        auto *made = new MeetingStore;
        made->reload();
        // As the window has them: a date write brings the decisions up to date too.
        made->reloadDecisions();
        (void)made->createFolder(QStringLiteral("Altro"));
        MeetingIndex::shared().waitForIdle();
        return made;
    }();
    return *loaded;
}

// A title, a date, a project: each iteration is one call, timed until it returns with the row,
// its actions and its index entry published (all of it main-thread work), while the machine is
// kept busy by the benchmark (MachineLoad). The file is written on the store's write thread
// meanwhile; its floor is a durable write of the same kind of file here, under the same load: what
// the call waited for when it wrote the file itself.
void storeWrite(benchmark::State &state)
{
    MeetingStore &store = loadedStore();
    const qsizetype middle = store.meetings().size() / 2;
    const QString floorFolder = store.meetings().at(middle + 1).folder;
    const MachineLoad load(BenchWorkspace::folder().path() + QStringLiteral("/load"));
    std::vector<double> calls;
    std::vector<double> floors;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Meeting meeting = store.meetings().at(middle);
        ++round;
        state.ResumeTiming();
        QElapsedTimer call;
        call.start();
        StoreResult written;
        switch (state.range(0)) {
        case 0:
            written = store.rename(meeting, QStringLiteral("Titolo %1").arg(round));
            break;
        case 1:
            // A minute either way: the meeting keeps its place among the others.
            written = store.setDate(meeting, meeting.date.addSecs(round % 2 ? 60 : -60));
            break;
        default:
            written = store.assign(meeting, round % 2 ? QStringLiteral("Altro") : QStringLiteral("Progetto 3"));
            break;
        }
        const double seconds = double(call.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        calls.push_back(seconds * 1000);
        state.PauseTiming();
        if (!written)
            state.SkipWithError("the write failed");
        // The file reaches the disk on the write thread; the next call waits for nothing of it.
        store.waitForWrites();
        QElapsedTimer floor;
        floor.start();
        (void)MetaFile::update(floorFolder, [round](QJsonObject &meta) {
            meta.insert(QStringLiteral("benchRound"), round);
            return true;
        });
        floors.push_back(double(floor.nsecsElapsed()) / 1e6);
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
    }
    state.counters["meetings"] = double(store.meetings().size());
    state.counters["load_cpu_threads"] = load.cpuThreads();
    state.counters["load_disk_threads"] = load.diskThreads();
    state.counters["longest_stall_ms"] = calls.empty() ? 0 : *std::max_element(calls.cbegin(), calls.cend());
    BenchWorkspace::reportPercentiles(state, calls, "call_");
    BenchWorkspace::reportPercentiles(state, floors, "floor_durable_write_");
}

// The plain way to write the same files durably: each replaced through a file beside it, one
// flush of the file system before the renames and one after.
double writeFilesFloor(const QList<Meeting> &members, const QString &project)
{
    QElapsedTimer timer;
    timer.start();
    QList<QByteArray> paths;
    for (const Meeting &meeting : members) {
        QJsonObject meta = MetaFile::read(meeting.folder);
        meta.insert(QStringLiteral("folder"), project);
        const QByteArray pending = QFile::encodeName(meeting.folder + QStringLiteral("/.floor"));
        const QByteArray bytes = MetaFile::bytes(meta);
        const int fd = ::open(pending.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            return -1;
        ::close(fd);
        paths.append(pending);
    }
    const int fs = ::open(QFile::encodeName(members.value(0).folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::syncfs(fs);
    for (qsizetype i = 0; i < members.size(); ++i)
        ::rename(paths[i].constData(), QFile::encodeName(MetaFile::path(members[i].folder)).constData());
    ::syncfs(fs);
    ::close(fs);
    return double(timer.nsecsElapsed()) / 1e9;
}

// Renames the project back and forth; each iteration is timed from the call until the files
// are written and the library read again, while a timer of 5 ms records how late it fires.
void projectRename(benchmark::State &state)
{
    const int size = BenchWorkspace::librarySize(10000);
    static const QString root = [size] {
        const QString path = BenchWorkspace::folder().path() + QStringLiteral("/projects%1").arg(size);
        MeetingFixtures::Options options;
        options.projectEvery = 1;
        options.projects = 10;
        MeetingFixtures::generate(path, size, options);
        BenchWorkspace::backdate(path);
        // The library's own writes reach the disk first: the first rename's flush is its own.
        const int fs = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fs >= 0) {
            ::syncfs(fs);
            ::close(fs);
        }
        return path;
    }();
    Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    MeetingStore store;
    store.reload();
    MeetingIndex::shared().waitForIdle();
    const MachineLoad load(BenchWorkspace::folder().path() + QStringLiteral("/load"));
    QString name = QStringLiteral("Progetto 0");
    double total = 0;
    double floor = 0;
    double stall = 0;
    qsizetype members = 0;
    for (auto _ : state) {
        const QString next = name == u"Progetto 0" ? QStringLiteral("Progetto Zero") : QStringLiteral("Progetto 0");
        members = store.meetingsIn(name).size();
        QElapsedTimer timer;
        timer.start();
        qint64 longest = 0;
        QElapsedTimer since;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, since.nsecsElapsed() - 5'000'000);
            since.start();
        });
        since.start();
        tick.start();
        const StoreResult renamed = store.renameFolder(name, next);
        longest = std::max(longest, since.nsecsElapsed() - 5'000'000);
        since.start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!store.isProjectWorkRunning() && !store.isWriting() && !store.isReloadingInBackground())
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        tick.stop();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!renamed || store.meetingsIn(next).size() != members)
            state.SkipWithError("the project was not renamed");
        state.SetIterationTime(seconds);
        total += seconds;
        stall = std::max(stall, double(longest) / 1e6);
        // The floor writes the same files back to the name they now hold.
        floor += writeFilesFloor(store.meetingsIn(next), next);
        name = next;
        MeetingIndex::shared().waitForIdle();
    }
    const double n = double(state.iterations());
    state.counters["members"] = double(members);
    state.counters["meetings"] = double(size);
    state.counters["load_cpu_threads"] = load.cpuThreads();
    state.counters["load_disk_threads"] = load.diskThreads();
    state.counters["floor_ms"] = floor / n * 1000;
    state.counters["x_floor"] = floor > 0 ? total / floor : 0;
    state.counters["longest_stall_ms"] = stall;
}

} // namespace

// Wall time: reload() reads folders on the thread pool, so the main thread's CPU time says
// little about how long it takes.
const int kSize = BenchWorkspace::librarySize(10000);
BENCHMARK(floorListAndReadMeta)->Arg(kSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorListAndStat)->Arg(kSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(storeReload)->Arg(kSize)->Unit(benchmark::kMillisecond)->UseRealTime();
// One call per repetition: the median is that of single toggles.
BENCHMARK(actionToggle)
    ->Arg(kSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(101)
    ->ReportAggregatesOnly(true);

// 0: a title, 1: a date, 2: a project. One run of 31 calls beside one load.
BENCHMARK(storeWrite)
    ->ArgName("kind")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);
BENCHMARK(projectRename)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
