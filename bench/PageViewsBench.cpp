// Every page of the main window as the user waits for it, over a generated library (10,000
// meetings unless NORVANE_BENCH_MEETINGS says otherwise; one project holds a third of them, a
// trash of a tenth, a notebook, one meeting in seven published, twenty owners): from the
// window's request to the first frame drawn with the page laid out. Beside it, the request's
// own main-thread time (the page's model and its first delegates) and the resident memory the
// page adds. Cases for the actions page's groupings and filters, all decisions, and one action
// ticked while the project page shows.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/actions/ActionsViewModel.h"
#include "ui/actions/DecisionsViewModel.h"
#include "ui/actions/PeopleViewModel.h"
#include "ui/home/AnalyticsViewModel.h"
#include "ui/home/HomeViewModel.h"
#include "ui/projects/FolderSummaryViewModel.h"
#include "ui/projects/TrashViewModel.h"
#include "ui/theme/IconTable.h"
#include "ui/window/ContentViewModel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

const int kMeetings = BenchWorkspace::librarySize(10000);

double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct Window {
    QQuickView view;
    ContentViewModel *model = nullptr;
    QString project;

    Window()
    {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        MeetingFixtures::Options options;
        options.projects = 1; // every third meeting: a project of a third of the library
        options.publishedEvery = 7;
        options.ownerPeople = 20;
        MeetingFixtures::generate(root, kMeetings, options);
        MeetingFixtures::generate(root + QStringLiteral("/_Cestino"), kMeetings / 10);
        const QStringList entries = MeetingFixtures::generate(root + QStringLiteral("/_Taccuino"), 200);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject meta{{QStringLiteral("taccuino"), true},
                {QStringLiteral("title"), QStringLiteral("Voce %1").arg(i)}};
            (void)FileIO::writeText(root + QStringLiteral("/_Taccuino/") + entries[i] + QStringLiteral("/meta.json"),
                QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)));
        }
        BenchWorkspace::backdate(root);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);

        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.resize(1200, 800);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml")));
        model = view.rootObject() ? view.rootObject()->property("view").value<ContentViewModel *>() : nullptr;
        view.show();
        MeetingIndex::shared().waitForIdle();
        MeetingStore::shared().reloadActions();
        MeetingStore::shared().reloadDecisions();
        project = MeetingStore::shared().folders().value(0);
    }

    // Waits for the next frame drawn; false after a minute without one.
    bool nextFrame()
    {
        QEventLoop loop;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); });
        view.update();
        return loop.exec() == 0;
    }
};

std::unique_ptr<Window> s_window;

Window &window()
{
    if (!s_window)
        s_window = std::make_unique<Window>();
    return *s_window;
}

struct Samples {
    std::vector<double> frame;
    std::vector<double> request;
    std::vector<double> added;

    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    void report(benchmark::State &state) const
    {
        state.counters["frame_ms"] = median(frame);
        state.counters["main_ms"] = median(request);
        if (!added.empty())
            state.counters["added_MB"] = median(added);
        state.counters["meetings"] = kMeetings;
    }
};

// What a page shows once its content is there; none: its first frame has it.
using Ready = std::function<bool()>;

// One timed step: the request, then the first frame after it that shows the content.
void timeStep(benchmark::State &state,
    Samples &samples,
    const std::function<void()> &request,
    bool memory,
    const Ready &ready = {})
{
    Window &w = window();
    const double before = memory ? residentMB() : 0;
    QElapsedTimer clock;
    clock.start();
    request();
    samples.request.push_back(double(clock.nsecsElapsed()) / 1e6);
    do {
        if (!w.nextFrame() || clock.elapsed() > 60000) {
            state.SkipWithError("no frame");
            return;
        }
    } while (ready && !ready());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    samples.frame.push_back(ms);
    state.SetIterationTime(ms / 1000);
    if (memory)
        samples.added.push_back(residentMB() - before);
}

// The work a page asks for after its first frame (rereading the notes) is done before the next
// step is timed.
void settle()
{
    Window &w = window();
    QCoreApplication::processEvents();
    (void)w.nextFrame();
    QCoreApplication::processEvents();
}

// A light page first, untimed, so that each round builds the page anew.
void away()
{
    Window &w = window();
    w.model->routing()->setSel(Selection::section(Selection::Kind::compare));
    (void)w.nextFrame();
    settle();
}

void openPage(benchmark::State &state, const Selection &target, const Ready &ready = {})
{
    Window &w = window();
    if (!w.model) {
        state.SkipWithError("the window did not load");
        return;
    }
    Samples samples;
    for (auto _ : state) {
        state.PauseTiming();
        away();
        state.ResumeTiming();
        timeStep(
            state,
            samples,
            [&] { w.model->routing()->setSel(target); },
            true,
            ready);
        if (w.model->routing()->sel() != target)
            state.SkipWithError("the window shows another page");
    }
    samples.report(state);
}

QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// The view model of the page shown, read from its page item's property.
template <typename Model> Model *pageModel(const char *page, const char *property)
{
    QQuickItem *item = itemNamed(window().view.contentItem(), QString::fromLatin1(page));
    return item ? item->property(property).value<Model *>() : nullptr;
}

// The page shown, then one change on it timed to its frame and undone untimed.
template <typename Model>
void changeOnPage(benchmark::State &state,
    const Selection &page,
    const char *pageName,
    const char *property,
    const std::function<void(Model &)> &change,
    const std::function<void(Model &)> &undo,
    const std::function<Ready(Model &)> &ready = {},
    bool memory = false)
{
    Window &w = window();
    if (!w.model) {
        state.SkipWithError("the window did not load");
        return;
    }
    away();
    w.model->routing()->setSel(page);
    (void)w.nextFrame();
    settle();
    Model *model = pageModel<Model>(pageName, property);
    if (!model) {
        state.SkipWithError("the page has no model");
        return;
    }
    if (ready) {
        // The page's content first, untimed.
        const Ready shown = ready(*model);
        while (!shown() && w.nextFrame()) { }
    }
    Samples samples;
    for (auto _ : state) {
        timeStep(
            state,
            samples,
            [&] { change(*model); },
            memory,
            ready ? ready(*model) : Ready());
        state.PauseTiming();
        undo(*model);
        (void)w.nextFrame();
        settle();
        // A page that finishes on a worker is idle again before the next step.
        if (ready) {
            const Ready idle = ready(*model);
            while (!idle() && w.nextFrame()) { }
        }
        state.ResumeTiming();
    }
    samples.report(state);
}

// The first open action of the store's list, and one of those due before tomorrow.
ActionItem firstOpen(const std::function<bool(const ActionItem &)> &also = {})
{
    for (const ActionItem &item : MeetingStore::shared().actions())
        if (!item.done && (!also || also(item)))
            return item;
    return ActionItem();
}

// The action ticked, then ticked back untimed: the store's write of the note and its
// publication included, until the page shown is patched and drawn.
void registerTicks()
{
    using Kind = Selection::Kind;
    static ActionItem ticked;
    const auto tick = [](const ActionItem &item) {
        ticked = item;
        (void)MeetingStore::shared().toggleAction(item);
    };
    const auto untick = [] {
        for (const ActionItem &item : MeetingStore::shared().actions())
            if (item.id() == ticked.id())
                (void)MeetingStore::shared().toggleAction(item);
    };
    // The floor: the same tick while a page that shows no action is on screen (the store's
    // write and publication, and the window around the page: sidebar, toolbar).
    benchmark::RegisterBenchmark("tick/floor",
        [=](benchmark::State &state) {
            changeOnPage<QObject>(
                state,
                Selection::section(Kind::compare),
                "comparePage",
                "pageModel",
                [=](auto &) { tick(firstOpen()); },
                [=](auto &) { untick(); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tick/actionsPage",
        [=](benchmark::State &state) {
            changeOnPage<ActionsViewModel>(
                state,
                Selection::section(Kind::actions),
                "actionsPage",
                "viewModel",
                [=](auto &) { tick(firstOpen()); },
                [=](auto &) { untick(); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tick/home",
        [=](benchmark::State &state) {
            changeOnPage<HomeViewModel>(
                state,
                Selection::section(Kind::home),
                "homePage",
                "model",
                [=](auto &) { tick(firstOpen([](const ActionItem &item) { return item.due.isValid(); })); },
                [=](auto &) { untick(); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // Until the card of the action's owner shows one action fewer.
    benchmark::RegisterBenchmark("tick/people",
        [=](benchmark::State &state) {
            changeOnPage<PeopleViewModel>(
                state,
                Selection::section(Kind::people),
                "peoplePage",
                "viewModel",
                [=](auto &) { tick(firstOpen([](const ActionItem &item) { return !item.owners.isEmpty(); })); },
                [=](auto &) { untick(); },
                [](PeopleViewModel &model) -> Ready {
                    // The tick has asked for new cards; they are there once the page is idle.
                    return [&model] { return model.cards()->count() > 0 && !model.busy(); };
                });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tick/analytics",
        [=](benchmark::State &state) {
            changeOnPage<AnalyticsViewModel>(
                state,
                Selection::section(Kind::analytics),
                "analyticsPage",
                "model",
                [=](auto &) { tick(firstOpen()); },
                [=](auto &) { untick(); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // The biggest card (the most open actions sort first) opened, until its list is drawn.
    benchmark::RegisterBenchmark("people/openBiggestCard",
        [](benchmark::State &state) {
            changeOnPage<PeopleViewModel>(
                state,
                Selection::section(Kind::people),
                "peoplePage",
                "viewModel",
                [](PeopleViewModel &model) {
                    model.toggle(model.cards()->data(model.cards()->index(0), PeopleListModel::NameRole).toString());
                },
                [](PeopleViewModel &model) {
                    model.toggle(model.cards()->data(model.cards()->index(0), PeopleListModel::NameRole).toString());
                },
                [](PeopleViewModel &model) -> Ready { return [&model] { return model.cards()->count() > 0; }; },
                true);
            state.counters["open_actions"] = [] {
                auto *model = pageModel<PeopleViewModel>("peoplePage", "viewModel");
                return model && model->cards()->count() > 0
                    ? model->cards()->data(model->cards()->index(0), PeopleListModel::OpenCountRole).toDouble()
                    : 0.0;
            }();
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// A page's view model alone over the same store, made as the page makes it: the main thread's
// work (main_ms), the memory it holds (added_MB), and for a model that finishes on a worker the
// time until it has (ready_ms) and the longest the main thread was busy in one turn of its
// event loop meanwhile, the worker's result taken in (main_turn_ms).
template <typename Model>
void modelCase(const char *name, std::function<std::unique_ptr<Model>()> make, std::function<bool(Model &)> ready = {})
{
    benchmark::RegisterBenchmark((std::string("model/") + name).c_str(),
        [make, ready](benchmark::State &state) {
            window();
            Samples samples;
            std::vector<double> readyMs;
            std::vector<double> turnMs;
            for (auto _ : state) {
                const double before = residentMB();
                QElapsedTimer clock;
                clock.start();
                std::unique_ptr<Model> model = make();
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                samples.request.push_back(ms);
                samples.frame.push_back(ms);
                state.SetIterationTime(ms / 1000);
                if (ready) {
                    double longest = 0;
                    while (!ready(*model) && clock.elapsed() < 60000) {
                        const double turn = BenchWorkspace::threadCpuMs();
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
                        longest = std::max(longest, BenchWorkspace::threadCpuMs() - turn);
                    }
                    readyMs.push_back(double(clock.nsecsElapsed()) / 1e6);
                    turnMs.push_back(longest);
                }
                samples.added.push_back(residentMB() - before);
            }
            samples.report(state);
            state.counters.erase("frame_ms");
            if (!readyMs.empty()) {
                state.counters["ready_ms"] = Samples::median(readyMs);
                state.counters["main_turn_ms"] = Samples::median(turnMs);
            }
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void registerModels()
{
    MeetingStore *store = &MeetingStore::shared();
    const auto actions = [store](const std::function<void(ActionsViewModel &)> &set) {
        return [store, set] {
            auto model = std::make_unique<ActionsViewModel>(store);
            set(*model);
            return model;
        };
    };
    // The whole list is sorted on a worker, the top rows shown first.
    const auto sorted = [](ActionsViewModel &model) { return !model.busy(); };
    modelCase<ActionsViewModel>("actions", actions([](auto &) {}), sorted);
    modelCase<ActionsViewModel>("actionsByProject", actions([](auto &m) { m.setByProject(true); }), sorted);
    modelCase<ActionsViewModel>("actionsDone", actions([](auto &m) { m.setShowDone(true); }), sorted);
    modelCase<ActionsViewModel>("actionsMine",
        actions([](auto &m) { m.setQuick(ActionsViewModel::QuickFilter::mine); }),
        sorted);
    modelCase<ActionsViewModel>("actionsWaiting",
        actions([](auto &m) { m.setStateFilter(ActionState::waiting); }),
        sorted);
    modelCase<DecisionsViewModel>(
        "decisions",
        [] { return std::make_unique<DecisionsViewModel>(); },
        [](DecisionsViewModel &model) { return !model.busy(); });
    // The first rows at once, the whole list from a worker.
    modelCase<DecisionsViewModel>(
        "decisionsAll",
        [] {
            auto model = std::make_unique<DecisionsViewModel>();
            model->setShowAll(true);
            return model;
        },
        [](DecisionsViewModel &model) { return !model.busy(); });
    modelCase<PeopleViewModel>(
        "people",
        [store] {
            auto model = std::make_unique<PeopleViewModel>(store);
            model->appear();
            return model;
        },
        [](PeopleViewModel &model) { return !model.busy(); });
    modelCase<HomeViewModel>("home", [store] {
        auto model = std::make_unique<HomeViewModel>();
        model->setStore(store);
        return model;
    });
    modelCase<AnalyticsViewModel>("analytics", [] { return std::make_unique<AnalyticsViewModel>(); });
    // A big trash is read on a worker.
    modelCase<TrashViewModel>(
        "trash",
        [] { return std::make_unique<TrashViewModel>(); },
        [](TrashViewModel &model) { return !model.busy(); });
    modelCase<FolderSummaryViewModel>(
        "projectOfAThird",
        [] {
            auto model = std::make_unique<FolderSummaryViewModel>();
            model->setFolder(window().project);
            model->appear();
            return model;
        },
        [](FolderSummaryViewModel &model) { return !model.checkingSynthesis() && !model.busy(); });
}

void registerPages()
{
    using Kind = Selection::Kind;
    const std::pair<const char *, Kind> sections[] = {
        {"home", Kind::home},
        {"actions", Kind::actions},
        {"decisions", Kind::decisions},
        {"people", Kind::people},
        {"analytics", Kind::analytics},
        {"trash", Kind::trash},
        {"notebook", Kind::taccuino},
        {"published", Kind::shared},
        {"askAll", Kind::askAll},
    };
    for (const auto &[name, kind] : sections) {
        benchmark::RegisterBenchmark((std::string("page/") + name).c_str(),
            [kind](benchmark::State &state) {
                // The people page's cards come from a worker: its content is there with them.
                Ready ready;
                if (kind == Kind::people)
                    ready = [] {
                        auto *page = pageModel<PeopleViewModel>("peoplePage", "viewModel");
                        return page && page->cards()->count() > 0;
                    };
                // A big trash is read on a worker: its rows are there once it has been.
                if (kind == Kind::trash)
                    ready = [] {
                        auto *page = pageModel<TrashViewModel>("trashPage", "model");
                        return page && page->loaded();
                    };
                openPage(state, Selection::section(kind), ready);
            })
            ->Iterations(7)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("page/projectOfAThird",
        [](benchmark::State &state) { openPage(state, Selection::folder(window().project)); })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    const Selection actions = Selection::section(Kind::actions);
    benchmark::RegisterBenchmark("actions/byProject",
        [actions](benchmark::State &state) {
            changeOnPage<ActionsViewModel>(
                state,
                actions,
                "actionsPage",
                "viewModel",
                [](auto &m) { m.setByProject(true); },
                [](auto &m) { m.setByProject(false); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("actions/done",
        [actions](benchmark::State &state) {
            changeOnPage<ActionsViewModel>(
                state,
                actions,
                "actionsPage",
                "viewModel",
                [](auto &m) { m.setShowDone(true); },
                [](auto &m) { m.setShowDone(false); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("actions/mine",
        [actions](benchmark::State &state) {
            changeOnPage<ActionsViewModel>(
                state,
                actions,
                "actionsPage",
                "viewModel",
                [](auto &m) { m.setQuick(ActionsViewModel::QuickFilter::mine); },
                [](auto &m) { m.setQuick(ActionsViewModel::QuickFilter::all); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("actions/waiting",
        [actions](benchmark::State &state) {
            changeOnPage<ActionsViewModel>(
                state,
                actions,
                "actionsPage",
                "viewModel",
                [](auto &m) { m.setStateFilter(ActionState::waiting); },
                [](auto &m) { m.setStateFilter(std::nullopt); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decisions/all",
        [](benchmark::State &state) {
            changeOnPage<DecisionsViewModel>(
                state,
                Selection::section(Kind::decisions),
                "decisionsPage",
                "model",
                [](auto &m) { m.setShowAll(true); },
                [](auto &m) { m.setShowAll(false); });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    registerTicks();
    registerModels();

    // The store's write of the note and its publication included; the page patches one row.
    benchmark::RegisterBenchmark("tick/projectPage",
        [](benchmark::State &state) {
            changeOnPage<FolderSummaryViewModel>(
                state,
                Selection::folder(window().project),
                "folderPage",
                "model",
                [](auto &m) { (void)MeetingStore::shared().toggleAction(m.openAction(0)); },
                [](auto &) {},
                // The open actions of a big project come from a worker after the page opens.
                [](FolderSummaryViewModel &model) -> Ready { return [&model] { return !model.busy(); }; });
        })
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// The floor of every page that rereads the notes as it appears: the store's two reloads alone.
void storeReloads(benchmark::State &state)
{
    window();
    Samples samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        MeetingStore::shared().reloadActions();
        MeetingStore::shared().reloadDecisions();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        samples.request.push_back(ms);
        samples.frame.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    samples.report(state);
}
BENCHMARK(storeReloads)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (!BenchWorkspace::folder().isValid())
        return 1;
    const QByteArray home = QFile::encodeName(BenchWorkspace::folder().path() + QStringLiteral("/home"));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    Defaults::resetSharedForTests(BenchWorkspace::folder().path() + QStringLiteral("/defaults.json"));
    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    registerPages();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    s_window.reset();
    return 0;
}
