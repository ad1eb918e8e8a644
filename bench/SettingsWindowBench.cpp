// The settings window over a 10,000-meeting library: its first frame against an empty window's
// in the same run (target: within 1.3×), and a change of section until the next frame (target:
// one frame, 16 ms). Median and 99th percentile of each.
#include "Core/base/Defaults.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/settings/SettingsViewModel.h"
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

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)

namespace {

constexpr int kMeetings = 10000;

void library()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
    (void)MeetingFixtures::generate(root, kMeetings);
    (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    MeetingStore::shared().reload();
    MeetingIndex::shared().waitForIdle();
}

void record(benchmark::State &state, std::vector<double> &samples)
{
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_ms"] = samples[samples.size() / 2];
        state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
}

// A new window with `qml` until its first frame is drawn.
void firstFrame(benchmark::State &state, const QUrl &source, const QVariantMap &initial)
{
    library();
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 660);
        view->setInitialProperties(initial);
        view->setSource(source);
        if (!view->rootObject()) {
            state.SkipWithError("the view did not load");
            return;
        }
        QEventLoop loop;
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        view->show();
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    record(state, samples);
}

void emptyWindow(benchmark::State &state)
{
    const QString file = BenchWorkspace::folder().path() + QStringLiteral("/Empty.qml");
    QFile qml(file);
    if (!qml.open(QIODevice::WriteOnly) || qml.write("import QtQuick\nRectangle { color: \"white\" }\n") < 0) {
        state.SkipWithError("no empty view");
        return;
    }
    qml.close();
    firstFrame(state, QUrl::fromLocalFile(file), {});
}

void settingsWindow(benchmark::State &state)
{
    firstFrame(state,
        QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Settings/SettingsView.qml")),
        {{QStringLiteral("initialSection"), QStringLiteral("profilo")}});
}

void changeOfSection(benchmark::State &state)
{
    library();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(900, 660);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Settings/SettingsView.qml")));
    auto *settings = view.rootObject() ? view.rootObject()->property("settings").value<SettingsViewModel *>() : nullptr;
    if (!settings) {
        state.SkipWithError("the view did not load");
        return;
    }
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    view.show();
    loop.exec();
    const QStringList sections = {QStringLiteral("profilo"),
        QStringLiteral("aspetto"),
        QStringLiteral("condivisione"),
        QStringLiteral("registrazione"),
        QStringLiteral("info")};
    std::vector<double> samples;
    int next = 1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        settings->setSection(sections.at(next++ % sections.size()));
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
    }
    record(state, samples);
}

} // namespace

BENCHMARK(emptyWindow)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(settingsWindow)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(changeOfSection)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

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
