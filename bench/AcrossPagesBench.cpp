// The pages across meetings over a 10,000-meeting library: the home view model's whole
// evaluation with 40 coming events (target: median under 16 ms), and a picker of the
// comparison page opened until its first rows are drawn (target: median under 50 ms).
#include "Core/base/Clock.h"
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/CalendarBackendFake.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/home/HomeViewModel.h"
#include "ui/theme/IconTable.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// Times two user-visible waits with a stopwatch of its own and hands each sample to the benchmark
// library as manual time. Both cases go through world(), which on first use builds the library on
// disk, loads it into the shared store and fills a fake calendar; later calls reuse it. The
// environment and the defaults file must be redirected in main before that first call, because
// World writes the recordings folder into the shared defaults. The imports here link the static
// QML plugins, which the picker's QML needs at run time.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_ProjectsPlugin)

namespace {

const int kMeetings = BenchWorkspace::librarySize(10000);
constexpr int kEvents = 40;

// The constructor's order matters: the notes must exist and the defaults must name their folder
// before the store reloads, and the index is waited for so that its work does not run into the
// timed rounds.
struct World {
    QStringList ids;
    std::shared_ptr<CalendarBackendFake> backend = std::make_shared<CalendarBackendFake>();
    std::unique_ptr<CalendarStore> calendar;

    World()
    {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        ids = MeetingFixtures::generate(root, kMeetings);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        MeetingStore::shared().reload();
        MeetingIndex::shared().waitForIdle();
        MeetingStore::shared().reloadActions();
        CalendarBackend::Calendar work{{QStringLiteral("lavoro"), QStringLiteral("Lavoro")}, {}};
        const QDateTime now = Clock::shared().now();
        for (int i = 0; i < kEvents; ++i) {
            auto details = std::make_shared<CalendarBackend::Details>();
            details->identifier = QStringLiteral("bench-ev-%1").arg(i);
            details->title = QStringLiteral("Revisione %1").arg(i);
            details->url = QStringLiteral("https://meet.google.com/abc-defg-hij");
            // Starts are four hours apart, counted from ten minutes ahead: i = 0 gives 600 s, i =
            // 1 gives 15,000 s, and i = 39 gives 562,200 s, about six and a half days ahead. Each
            // lasts 30 minutes, so none overlap and all are still to come when the calendar loads.
            const QDateTime start = now.addSecs(600 + 3600 * i * 4);
            work.occurrences.append({details, start, start.addSecs(1800), false});
        }
        // The content is filled in before loadIfAuthorized() asks for it. The second calendar has
        // no events.
        backend->content = {work, CalendarBackend::Calendar{{QStringLiteral("casa"), QStringLiteral("Casa")}, {}}};
        calendar = std::make_unique<CalendarStore>(backend, Clock::shared());
        calendar->loadIfAuthorized();
    }
};

World &world()
{
    static World shared;
    return shared;
}

// Memory line, four event rows with their meetings and brief marks, today's actions, the
// recent cards: what the page computes when it appears.
void homeEvaluation(benchmark::State &state)
{
    World &w = world();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // A new view model each round, so no round can reuse what an earlier one computed. Its
        // destruction falls after the clock is read and is not counted.
        HomeViewModel home;
        home.setStore(&MeetingStore::shared());
        home.setCalendar(w.calendar.get());
        benchmark::DoNotOptimize(home.eventRows()->count());
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // The library expects seconds: a 16 ms round is passed as 0.016.
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    BenchWorkspace::reportPercentiles(state, std::move(samples));
    // The timed models are gone by now, so one more is built, untimed, to report how many rows the
    // case produced.
    HomeViewModel home;
    home.setStore(&MeetingStore::shared());
    home.setCalendar(w.calendar.get());
    state.counters["event_rows"] = home.eventRows()->count();
}

// The comparison page shown, then its first picker opened until the frame with its rows.
void openPicker(benchmark::State &state)
{
    (void)world();
    // The view loads from a URL, so the small test page is written to the workspace first. It is
    // closed before loading, which flushes the buffered text to disk.
    const QString file = BenchWorkspace::folder().path() + QStringLiteral("/Picker.qml");
    QFile qml(file);
    if (!qml.open(QIODevice::WriteOnly)
        || qml.write(
               "import QtQuick\nimport Norvane.Projects\n"
               "Item { id: root; property var store\n"
               "  MeetingChoiceModel { id: choices; store: root.store }\n"
               "  MeetingPicker { objectName: \"picker\"; width: 400; choices: choices; placeholder: \"A\" }\n}\n")
            < 0) {
        state.SkipWithError("no picker view");
        return;
    }
    qml.close();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(900, 660);
    // Initial properties have to be set before setSource(), which creates the root object; the
    // choice model then finds its store from the start.
    view.setInitialProperties({{QStringLiteral("store"), QVariant::fromValue<QObject *>(&MeetingStore::shared())}});
    view.setSource(QUrl::fromLocalFile(file));
    // The root is null when the QML failed to load, and the lookups after it pass that null on, so
    // one check of the popup covers every step.
    QObject *picker = view.rootObject() ? view.rootObject()->findChild<QObject *>(QStringLiteral("picker")) : nullptr;
    auto *popup = picker ? picker->property("popup").value<QObject *>() : nullptr;
    if (!popup) {
        state.SkipWithError("the picker did not load");
        return;
    }
    // One loop serves all the waits: each exec() returns at the next swapped frame. The first wait
    // takes in the window's initial drawing, which would otherwise be charged to the first
    // opening.
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    view.show();
    loop.exec();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QMetaObject::invokeMethod(popup, "open");
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        // Closing and its frame come after the sample is taken, so they cost nothing in the
        // figures and the next round has a closed popup to open.
        QMetaObject::invokeMethod(popup, "close");
        loop.exec();
    }
    BenchWorkspace::reportPercentiles(state, std::move(samples));
}

} // namespace

BENCHMARK(homeEvaluation)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openPicker)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The platform is chosen when QGuiApplication is constructed, and the graphics API must be set
    // before the first Quick window, so both come first. Together they let the bench run without a
    // display or a GPU.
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
    // Has to precede the first world() call, or the recordings folder would be written to whatever
    // defaults were in use before.
    Defaults::resetSharedForTests(BenchWorkspace::folder().path() + QStringLiteral("/defaults.json"));
    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
