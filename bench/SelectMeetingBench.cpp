// Selecting a meeting in a 10,000-meeting library, from the window's selection to the next
// frame drawn with the meeting's page laid out: median and 99th percentile.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/theme/IconTable.h"
#include "ui/window/ContentViewModel.h"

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
#include <vector>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_WindowPlugin)

namespace {

constexpr int kMeetings = 10000;

void selectMeeting(benchmark::State &state)
{
    const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
    const QStringList ids = MeetingFixtures::generate(root, kMeetings);
    (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    (void)Defaults::shared().set(QStringLiteral("didCompleteOnboarding"), true);

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.resize(1200, 800);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Window/ContentView.qml")));
    auto *window = view.rootObject() ? view.rootObject()->property("view").value<ContentViewModel *>() : nullptr;
    if (!window) {
        state.SkipWithError("the window did not load");
        return;
    }
    view.show();
    MeetingIndex::shared().waitForIdle();
    if (MeetingStore::shared().meetings().size() != kMeetings) {
        state.SkipWithError("wrong number of meetings");
        return;
    }

    // Waits for the frame that shows the page just built.
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    std::vector<double> samples;
    int next = 0;
    for (auto _ : state) {
        // Meetings spread over the library, so no two selections in a row are the same.
        const QString id = ids.at((next++ * 7919) % kMeetings);
        QElapsedTimer clock;
        clock.start();
        window->openMeeting(id);
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        if (window->pageMeetingID() != id)
            state.SkipWithError("the page shows another meeting");
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_ms"] = samples[samples.size() / 2];
        state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
}

} // namespace

BENCHMARK(selectMeeting)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
