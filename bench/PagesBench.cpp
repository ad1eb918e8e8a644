// The models of the notebook, trash, published notes and project pages over large libraries:
// the trash of a tenth of a library (its size from NORVANE_BENCH_MEETINGS, 10,000 unless set)
// with 500 deleted actions, until its worker has read it, on the first visit and on a later one,
// beside the floor of reading those folders' "meta.json" side by side; the notebook with 500 entries of 5 KB,
// the published groups over 10,000 meetings (one in seven published), and the project page
// of a project of 1,000 meetings in a library of 10,000: its appearance, and its refresh after
// one action is ticked.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/DeletedTodo.h"
#include "Core/store/MeetingLibrary.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/ReadingPool.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/projects/FolderSummaryViewModel.h"
#include "ui/projects/SharedListViewModel.h"
#include "ui/projects/TaccuinoViewModel.h"
#include "ui/projects/TrashViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void useRoot(const QString &root)
{
    (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
}

struct TrashLibrary {
    QString root = BenchWorkspace::folder().path() + QStringLiteral("/trash");
    int trashed = BenchWorkspace::librarySize(10000) / 10;
    MeetingStore store;
    TrashLibrary()
    {
        const QStringList ids = MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000) - trashed);
        MeetingFixtures::Options older;
        older.newest = MeetingFixtures::Options().newest.addYears(-3);
        MeetingFixtures::generate(root + QStringLiteral("/_Cestino"), trashed, older);
        BenchWorkspace::backdate(root);
        useRoot(root);
        store.reload();
        QList<DeletedTodo> todos;
        for (int i = 0; i < 500; ++i) {
            DeletedTodo todo;
            todo.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            todo.meetingID = ids.at(i % ids.size());
            todo.meetingTitle = QStringLiteral("Riunione");
            todo.file = QStringLiteral("notes.md");
            todo.rawLine = QStringLiteral("- [ ] **Anna** – compito numero %1 📅 2025-03-10").arg(i);
            todo.originalLine = i;
            todo.deletedAt = QDateTime::currentDateTimeUtc();
            todos.append(todo);
        }
        store.setDeletedTodos(todos);
        MeetingIndex::shared().waitForIdle();
    }
};

struct NotebookLibrary {
    QString root = BenchWorkspace::folder().path() + QStringLiteral("/notebook");
    MeetingStore store;
    NotebookLibrary()
    {
        MeetingFixtures::Options options;
        options.notesBytes = 5000;
        const QStringList ids = MeetingFixtures::generate(root + QStringLiteral("/_Taccuino"), 500, options);
        for (int i = 0; i < ids.size(); ++i) {
            QJsonObject meta{{QStringLiteral("taccuino"), true},
                {QStringLiteral("title"), QStringLiteral("Voce %1").arg(i)}};
            if (i % 5 == 0)
                meta.insert(QStringLiteral("debrief"), true);
            (void)FileIO::writeText(root + QStringLiteral("/_Taccuino/") + ids[i] + QStringLiteral("/meta.json"),
                QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)));
        }
        useRoot(root);
        store.reload();
        MeetingIndex::shared().waitForIdle();
    }
};

struct BigLibrary {
    QString root = BenchWorkspace::folder().path() + QStringLiteral("/big");
    QStringList ids;
    MeetingStore store;
    BigLibrary()
    {
        MeetingFixtures::Options options;
        options.publishedEvery = 7;
        options.projectEvery = 1;
        options.projects = 10; // 1,000 meetings each
        ids = MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000), options);
        useRoot(root);
        store.reload();
        store.reloadActions();
        store.reloadDecisions();
        MeetingIndex::shared().waitForIdle();
    }
};

template <typename T> T &shared()
{
    static T library;
    useRoot(library.root);
    return library;
}

// Until the page shows the trash: a big one is read on a worker.
void read(TrashViewModel &model)
{
    while (!model.loaded() || model.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The page made and its trash read; the counter is what the main thread spent meanwhile.
// `first` 0: a later visit; 1: the page's first visit before the store read the trash ahead
// (none of it read before); 2: its first visit once the store, told the trash's count by a
// reload, has read it ahead.
void trashRebuild(benchmark::State &state)
{
    TrashLibrary &library = shared<TrashLibrary>();
    std::vector<double> cpu;
    qsizetype rows = 0;
    for (auto _ : state) {
        if (state.range(0) != 0) {
            state.PauseTiming();
            library.store.keepTrashReading(MeetingLibrary());
            if (state.range(0) == 2) {
                library.store.reload();
                while (library.store.trashReading().meetings().isEmpty())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            state.ResumeTiming();
        }
        const double before = BenchWorkspace::threadCpuMs();
        TrashViewModel model(library.store);
        read(model);
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
        rows = model.rowCount();
    }
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "main_cpu_");
    state.counters["rows"] = double(rows);
    state.counters["trashed"] = library.trashed;
}

// The floor: the trash listed and every "meta.json" in it read, side by side as the page reads.
void trashReadFloor(benchmark::State &state)
{
    TrashLibrary &library = shared<TrashLibrary>();
    const QString trash = library.root + QStringLiteral("/_Cestino");
    for (auto _ : state) {
        const QStringList names = QDir(trash).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        const QList<qsizetype> sizes = ReadingPool::blockingMapped(names, [&trash](const QString &name) {
            return FileIO::readData(trash + u'/' + name + QStringLiteral("/meta.json")).data.size();
        });
        benchmark::DoNotOptimize(sizes.size());
    }
}

void notebookRebuild(benchmark::State &state)
{
    NotebookLibrary &library = shared<NotebookLibrary>();
    for (auto _ : state) {
        TaccuinoViewModel model(library.store);
        benchmark::DoNotOptimize(model.rowCount());
    }
    TaccuinoViewModel model(library.store);
    state.counters["cards"] = model.rowCount();
}

void publishedGroups(benchmark::State &state)
{
    BigLibrary &library = shared<BigLibrary>();
    for (auto _ : state) {
        SharedListViewModel model(library.store);
        benchmark::DoNotOptimize(model.rowCount());
    }
    SharedListViewModel model(library.store);
    state.counters["rows"] = model.rowCount();
}

QString projectOf(BigLibrary &library)
{
    return library.store.folders().value(0);
}

void projectAppearance(benchmark::State &state)
{
    BigLibrary &library = shared<BigLibrary>();
    const QString project = projectOf(library);
    for (auto _ : state) {
        FolderSummaryViewModel model({.store = &library.store});
        model.setFolder(project);
        // The appearance without the two reloads of the whole library (measured elsewhere).
        model.loadSynthesis();
        model.loadTerms();
        benchmark::DoNotOptimize(model.meetingCount());
    }
    FolderSummaryViewModel model({.store = &library.store});
    model.setFolder(project);
    state.counters["meetings"] = model.meetingCount();
    state.counters["open"] = model.openCount();
}

void projectRefreshAfterTick(benchmark::State &state)
{
    BigLibrary &library = shared<BigLibrary>();
    FolderSummaryViewModel model({.store = &library.store});
    model.setFolder(projectOf(library));
    for (auto _ : state) {
        state.PauseTiming();
        // The first open action, ticked; the next round ticks the next one.
        const ActionItem action = model.openAction(0);
        state.ResumeTiming();
        // The store publishes its actions; the page derives its lists again.
        (void)library.store.toggleAction(action);
        benchmark::DoNotOptimize(model.openCount());
    }
}

} // namespace

BENCHMARK(trashReadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(trashRebuild)
    ->ArgName("first")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(notebookRebuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(publishedGroups)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(projectAppearance)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(projectRefreshAfterTick)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
