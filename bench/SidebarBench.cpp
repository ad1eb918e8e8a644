// The sidebar's list over a library of 10,000 meetings in 200 projects: building it from the
// store, following a reload that changed one meeting, and one keystroke of search.
#include "Core/base/Defaults.h"
#include "Core/base/Json.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarModel.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kMeetings = 10000;
constexpr int kProjects = 200;

// One library for the whole run, every project expanded as a new window shows it.
struct Library {
    QString root;
    QStringList ids;
    MeetingStore store;
    std::unique_ptr<ContentViewModel> view;

    Library()
    {
        root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        MeetingFixtures::Options options;
        options.projects = kProjects;
        options.projectEvery = 1;
        ids = MeetingFixtures::generate(root, kMeetings, options);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        store.reload();
        MeetingIndex::shared().waitForIdle();
        view = std::make_unique<ContentViewModel>(store, nullptr);
        view->setExpandedFolders(store.folders());
        view->setShowAllFolders(true);
    }
};

Library &library()
{
    static Library shared;
    return shared;
}

void buildFromStore(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        SidebarModel model;
        model.setView(lib.view.get());
        benchmark::DoNotOptimize(model.rowCount());
    }
    SidebarModel model;
    model.setView(lib.view.get());
    state.counters["rows"] = model.rowCount();
}

void reloadChangingOneMeeting(benchmark::State &state)
{
    Library &lib = library();
    SidebarModel model;
    model.setView(lib.view.get());
    int resets = 0;
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&] { ++changed; });
    const QString meta = lib.root + u'/' + lib.ids.at(kMeetings / 2) + QStringLiteral("/meta.json");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store's own reload is not the sidebar's time: it runs, then the sidebar follows.
        QJsonObject object;
        QFile file(meta);
        if (file.open(QIODevice::ReadOnly))
            object = Json::parseObject(file.readAll()).value_or(QJsonObject());
        file.close();
        object.insert(QStringLiteral("title"), QStringLiteral("Titolo %1").arg(++round));
        (void)MeetingStore::writeMeta(lib.root + u'/' + lib.ids.at(kMeetings / 2), object);
        lib.store.reload();
        MeetingIndex::shared().waitForIdle();
        state.ResumeTiming();
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
    }
    // Shown with the figures: a reload must arrive as changed rows, never as a reset.
    state.counters["resets"] = resets;
    state.counters["changed"] = double(changed) / double(std::max<qint64>(1, state.iterations()));
}

void searchKeystroke(benchmark::State &state)
{
    Library &lib = library();
    SidebarModel model;
    model.setView(lib.view.get());
    lib.view->setSearchText(QStringLiteral("budge"));
    bool longer = true;
    for (auto _ : state) {
        // One more letter, or one less: each is a keystroke with a different answer.
        lib.view->setSearchText(longer ? QStringLiteral("budget") : QStringLiteral("budge"));
        longer = !longer;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = model.rowCount();
    lib.view->setSearchText({});
}

} // namespace

BENCHMARK(buildFromStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(reloadChangingOneMeeting)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
