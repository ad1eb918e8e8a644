// The window's work on many meetings at once: the look for interrupted recordings over a large
// library (on every activation), moving 500 meetings into a project or to the trash in one
// store batch, against the floor of writing their "meta.json" files and one reload; and, over
// 10,000 meetings in 200 projects, selecting all until the sidebar's rows show their ticks, and
// exporting 500 selected meetings against the floor of reading and writing the same files.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SelectionBarModel.h"
#include "ui/window/SidebarModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <map>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

struct Library {
    QString root;
    QStringList ids;
    std::unique_ptr<MeetingStore> store;
};

Library &library(int count, const QString &name, int projectEvery = 3)
{
    static std::map<QString, Library> made;
    Library &lib = made[name];
    if (!lib.store) {
        lib.root = BenchWorkspace::folder().path() + u'/' + name;
        MeetingFixtures::Options options;
        options.projects = 200;
        options.projectEvery = projectEvery;
        lib.ids = MeetingFixtures::generate(lib.root, count, options);
        BenchWorkspace::backdate(lib.root);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), lib.root);
        lib.store = std::make_unique<MeetingStore>();
        lib.store->reload();
        MeetingIndex::shared().waitForIdle();
    }
    Defaults::shared().set(QStringLiteral("recordingsFolder"), lib.root);
    return lib;
}

void interruptedSessions(benchmark::State &state)
{
    (void)library(int(state.range(0)), QStringLiteral("interrupted"));
    for (auto _ : state)
        benchmark::DoNotOptimize(MeetingStore::interruptedSessions());
}

// The floor of a move: the same "meta.json" files written, and one reload.
void floorMetaWritesAndOneReload(benchmark::State &state)
{
    Library &lib = library(10000, QStringLiteral("moves"));
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        const QString project = QStringLiteral("Floor %1").arg(round++ % 2);
        for (const Meeting &meeting : lib.store->meetings().mid(0, count)) {
            QJsonObject meta
                = QJsonDocument::fromJson(FileIO::readData(meeting.folder + QStringLiteral("/meta.json")).data)
                      .object();
            meta.insert(QStringLiteral("folder"), project);
            benchmark::DoNotOptimize(MeetingStore::writeMeta(meeting.folder, meta));
        }
        lib.store->reload();
    }
}

void moveInOneBatch(benchmark::State &state)
{
    Library &lib = library(10000, QStringLiteral("moves"));
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        const QString project = QStringLiteral("Batch %1").arg(round++ % 2);
        const QList<Meeting> meetings = lib.store->meetings().mid(0, count);
        {
            MeetingStore::Batch batch(*lib.store);
            for (const Meeting &meeting : meetings)
                (void)lib.store->assign(meeting, project);
        }
        // The files follow on the store's write thread: written before the next round reads them.
        state.PauseTiming();
        lib.store->waitForWrites();
        state.ResumeTiming();
    }
}

void trashInOneBatch(benchmark::State &state)
{
    const int count = int(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Library &lib = library(2000, QStringLiteral("trash%1").arg(round++));
        const QList<Meeting> meetings = lib.store->meetings().mid(0, count);
        state.ResumeTiming();
        {
            MeetingStore::Batch batch(*lib.store);
            for (const Meeting &meeting : meetings)
                (void)lib.store->trash(meeting);
        }
        state.PauseTiming();
        if (lib.store->meetings().size() != 2000 - count)
            state.SkipWithError("not every meeting went to the trash");
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
    }
}

// Every meeting in one of the 200 projects, each project expanded: a sidebar of 10,000 meeting rows.
struct Window {
    Library &lib = library(10000, QStringLiteral("selection"), 1);
    ContentViewModel view{*lib.store, nullptr};
    SidebarModel sidebar;

    Window()
    {
        view.setExpandedFolders(lib.store->folders());
        view.setShowAllFolders(true);
        sidebar.setView(&view);
        QCoreApplication::sendPostedEvents();
        while (sidebar.building())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view.setSelecting(true);
    }
};

Window &window()
{
    static Window shared;
    Defaults::shared().set(QStringLiteral("recordingsFolder"), shared.lib.root);
    return shared;
}

// A window's height of rows.
constexpr int kShownRows = 40;

void selectAllUntilTicked(benchmark::State &state)
{
    Window &win = window();
    SidebarModel &sidebar = win.sidebar;
    SelectionBarModel &bar = *win.view.selectionBar();
    int resets = 0;
    int changed = 0;
    bool counting = true;
    QObject::connect(&sidebar, &QAbstractItemModel::modelReset, &sidebar, [&] { resets += counting; });
    QObject::connect(&sidebar, &QAbstractItemModel::dataChanged, &sidebar, [&] { changed += counting; });
    // The bar asks whether it can select all as soon as it shows.
    (void)bar.canSelectAll();
    for (auto _ : state) {
        bar.toggleAll();
        // Posted work of the sidebar is part of reaching the ticks, if there is any.
        QCoreApplication::sendPostedEvents(&sidebar);
        // The rows on screen read their state again.
        int ticked = 0;
        for (int row = 0; row < kShownRows && row < sidebar.rowCount(); ++row) {
            const QModelIndex index = sidebar.index(row);
            ticked += sidebar.data(index, SidebarModel::TickedRole).toBool();
            benchmark::DoNotOptimize(sidebar.data(index, SidebarModel::SelectingRole));
            benchmark::DoNotOptimize(sidebar.data(index, SidebarModel::SelectedRole));
        }
        benchmark::DoNotOptimize(ticked);
        state.PauseTiming();
        counting = false;
        int rows = 0;
        for (int row = 0; row < sidebar.rowCount(); ++row) {
            const QModelIndex index = sidebar.index(row);
            if (sidebar.data(index, SidebarModel::KindRole).toString() == u"meeting"
                && sidebar.data(index, SidebarModel::TickedRole).toBool())
                ++rows;
        }
        if (rows != 10000)
            state.SkipWithError("not every meeting row shows its tick");
        win.view.setSelectedIDs({});
        counting = true;
        state.ResumeTiming();
    }
    // Shown with the figures: selecting all must arrive as changed rows, never as a reset.
    const double rounds = double(std::max<qint64>(1, state.iterations()));
    state.counters["resets"] = double(resets) / rounds;
    state.counters["changed"] = double(changed) / rounds;
    QObject::disconnect(&sidebar, nullptr, &sidebar, nullptr);
}

// 500 meetings spread over the library, in the store's order.
QList<Meeting> exported(const Library &lib, int count)
{
    QList<Meeting> meetings;
    const QList<Meeting> &all = lib.store->meetings();
    const qsizetype step = all.size() / count;
    for (qsizetype i = 0; i < count; ++i)
        meetings.append(all.at(i * step));
    return meetings;
}

// A new empty folder every round. Nothing is deleted while the cases run: ext4 skips the inodes
// freed in the last half minute when it makes a file, so a case that ran after deletions would
// pay for the one before it.
QString freshFolder(const QString &name)
{
    static int made = 0;
    const QString folder = BenchWorkspace::folder().path() + QStringLiteral("/%1-%2").arg(name).arg(++made);
    QDir().mkpath(folder);
    return folder;
}

// The floor: each meeting's "notes.md" read and written into the folder the way the export
// must write it (synced, then renamed into place), so a full disk never leaves a cut file.
void floorReadAndWriteNotes(benchmark::State &state)
{
    Window &win = window();
    const QList<Meeting> meetings = exported(win.lib, int(state.range(0)));
    // The library just generated is still being written back: not this case's cost.
    ::sync();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder(QStringLiteral("floor"));
        state.ResumeTiming();
        int written = 0;
        for (const Meeting &meeting : meetings) {
            const FileIO::DataRead read = FileIO::readData(meeting.folder + QStringLiteral("/notes.md"));
            written += FileIO::writeData(target + u'/' + meeting.id + QStringLiteral(".md"), read.data).has_value();
        }
        if (written != meetings.size())
            state.SkipWithError("not every note was written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void exportSelected(benchmark::State &state)
{
    Window &win = window();
    QStringList ids;
    for (const Meeting &meeting : exported(win.lib, int(state.range(0))))
        ids.append(meeting.id);
    win.view.setSelectedIDs(ids);
    SelectionBarModel &bar = *win.view.selectionBar();
    ::sync();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder(QStringLiteral("export"));
        state.ResumeTiming();
        // The panel's choice without showing the folder and leaving selection mode.
        const SelectionBarModel::ExportCounts counts = bar.exportSelected(target);
        if (counts.written != ids.size() || counts.failed != 0)
            state.SkipWithError("not every selected meeting was exported");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    win.view.setSelectedIDs({});
}

} // namespace

BENCHMARK(interruptedSessions)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorMetaWritesAndOneReload)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(moveInOneBatch)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(trashInOneBatch)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(selectAllUntilTicked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorReadAndWriteNotes)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(exportSelected)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
