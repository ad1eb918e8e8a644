// The new-action sheet over a large library (NORVANE_BENCH_MEETINGS, 10,000 by default; four
// actions a meeting), in a window: a keystroke in its text field (target: 2 ms of the main
// thread's own work), and the sheet made and shown until its first frame.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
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

// Links the static QML plugin into this executable, so that the engine can find the module's
// types.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)

namespace {

// Builds the library at the first call only; both benchmarks call it before they measure. Files
// are written and backdated before the store is pointed at them, and the index is idle on return,
// so its work stays out of the samples.
void library()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
    MeetingFixtures::Options options;
    options.projects = 12;
    options.projectEvery = 3;
    options.ownerPeople = 20;
    (void)MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000), options);
    BenchWorkspace::backdate(root);
    (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    MeetingStore::shared().reload();
    MeetingIndex::shared().waitForIdle();
}

// Makes the window with its own engine and loads the sheet, but does not show it. The import path
// is set before the source, because imports are resolved during loading. If loading fails, the
// root object is null.
std::unique_ptr<QQuickView> sheetView()
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(440, 420);
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Theme/NewActionSheet.qml")));
    return view;
}

void keystroke(benchmark::State &state)
{
    library();
    std::unique_ptr<QQuickView> view = sheetView();
    QQuickItem *field
        = view->rootObject() ? view->rootObject()->findChild<QQuickItem *>(QStringLiteral("actionText")) : nullptr;
    if (!field) {
        state.SkipWithError("the sheet did not load");
        return;
    }
    QEventLoop loop;
    // Connected before show(), so the first frame cannot be missed. Waiting for it keeps the cost
    // of first drawing out of the keystroke samples.
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    view->show();
    loop.exec();
    const QString sentence = QStringLiteral("Mandare il verbale della riunione a tutto il gruppo entro venerdì ");
    std::vector<double> cpu;
    int typed = 0;
    for (auto _ : state) {
        // The text grows by one character a round, "M", then "Ma", and starts again from one
        // letter after the whole sentence.
        const QString text = sentence.left(typed % sentence.size() + 1);
        ++typed;
        const double before = BenchWorkspace::threadCpuMs();
        field->setProperty("text", text);
        // Handled inside the sample, so work that the new text posts to this thread is counted
        // too.
        QCoreApplication::processEvents();
        cpu.push_back(BenchWorkspace::threadCpuMs() - before);
    }
    BenchWorkspace::reportPercentiles(state, std::move(cpu), "main_cpu_");
    state.counters["meetings"] = double(MeetingStore::shared().meetings().size());
}

void sheetFirstFrame(benchmark::State &state)
{
    library();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        // The clock starts before the view exists, so a sample includes the engine, loading the
        // QML and the first frame.
        clock.start();
        std::unique_ptr<QQuickView> view = sheetView();
        QEventLoop loop;
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        view->show();
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        // Manual time is given in seconds: 45 ms is passed as 0.045.
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        // The view and its deferred deletions are dealt with after the time is taken, so they do
        // not spill into the next sample.
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty())
        state.counters["median_ms"] = samples[samples.size() / 2];
}

} // namespace

BENCHMARK(keystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sheetFirstFrame)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The platform is read when the application object is made, and the graphics API must be
    // chosen before the first Quick window, so both come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (!BenchWorkspace::folder().isValid())
        return 1;
    // Home and the XDG folders point into the temporary workspace, and the shared defaults to a
    // file there, before library() sets the recordings folder. This keeps the run apart from the
    // user's own settings.
    const QByteArray home = QFile::encodeName(BenchWorkspace::folder().path() + QStringLiteral("/home"));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    Defaults::resetSharedForTests(BenchWorkspace::folder().path() + QStringLiteral("/defaults.json"));
    IconTable::installThemeFallback();
    // The style has to be chosen before any QML that uses Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
