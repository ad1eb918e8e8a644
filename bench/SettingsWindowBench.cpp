// The settings window over a large library (NORVANE_BENCH_MEETINGS, 10,000 by default): its
// first frame against an empty window's in the same run (target: within 1.3×), and a change of
// section until the next frame (target: one frame, 16 ms at the 99th percentile). Median and 99th
// percentile of each; the first frame shows the window's frame and sidebar, and the time until
// the section's page is drawn too is given beside it, as is the time to make the window's items
// (made_) before it is shown.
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
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_SettingsPlugin)

namespace {

void library()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
    (void)MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000));
    BenchWorkspace::backdate(root);
    (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
    MeetingStore::shared().reload();
    MeetingIndex::shared().waitForIdle();
}

// A new window with `qml` until its first frame is drawn; with `complete`, also until a frame
// shows what `complete` says the window still had to make.
// With `engine`, every window is made in that one engine, as the application makes its windows
// (its types loaded once); without, each window has an engine of its own, as at a first opening.
void firstFrame(benchmark::State &state,
    const QUrl &source,
    const QVariantMap &initial,
    const std::function<bool(QQuickItem *)> &complete = {},
    QQmlEngine *engine = nullptr)
{
    library();
    std::vector<double> samples;
    std::vector<double> made;
    std::vector<double> whole;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto view = engine ? std::make_unique<QQuickView>(engine, nullptr) : std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(900, 660);
        view->setInitialProperties(initial);
        view->setSource(source);
        if (!view->rootObject()) {
            state.SkipWithError("the view did not load");
            return;
        }
        made.push_back(double(clock.nsecsElapsed()) / 1e6);
        QEventLoop loop;
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        view->show();
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        if (complete) {
            state.PauseTiming();
            while (!complete(view->rootObject()))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            loop.exec();
            whole.push_back(double(clock.nsecsElapsed()) / 1e6);
            state.ResumeTiming();
        }
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    BenchWorkspace::reportPercentiles(state, std::move(samples));
    BenchWorkspace::reportPercentiles(state, std::move(made), "made_");
    BenchWorkspace::reportPercentiles(state, std::move(whole), "page_");
}

// The engine the windows of the "inApp" runs share.
QQmlEngine &sharedEngine()
{
    static QQmlEngine engine;
    return engine;
}

// A window whose `qml` is written to `name` in the bench's folder.
void windowOf(benchmark::State &state, const char *name, const QByteArray &qml)
{
    const QString file = BenchWorkspace::folder().path() + u'/' + QString::fromLatin1(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(qml) < 0) {
        state.SkipWithError("no view");
        return;
    }
    out.close();
    firstFrame(state, QUrl::fromLocalFile(file), {}, {}, state.range(0) ? &sharedEngine() : nullptr);
}

void emptyWindow(benchmark::State &state)
{
    windowOf(state, "Empty.qml", "import QtQuick\nRectangle { color: \"white\" }\n");
}

// What the settings window's first frame has to draw at the least, in the plainest items: its
// background, the sidebar's panel and its lines of text, with no icons and no controls.
// Beside the empty window it says how much of the ratio the text alone takes.
void textWindow(benchmark::State &state)
{
    windowOf(state,
        "Text.qml",
        "import QtQuick\n"
        "Rectangle {\n"
        "    color: \"#f7f8fb\"\n"
        "    Rectangle {\n"
        "        width: 215; height: parent.height; color: \"#ebeef4\"\n"
        "        Column {\n"
        "            x: 14; y: 18; spacing: 18\n"
        "            Text { text: \"Impostazioni\"; font.pixelSize: 20; font.weight: Font.Bold }\n"
        "            Repeater {\n"
        "                model: [\"Profilo\", \"Aspetto\", \"Registrazione\", \"Calendario\", \"Intelligenza "
        "artificiale\",\n"
        "                    \"Archivio\", \"Condivisione\", \"Sincronizzazione\", \"Info\", \"Norvane 1.0.0\"]\n"
        "                Text { required property string modelData; text: modelData; font.pixelSize: 13 }\n"
        "            }\n"
        "        }\n"
        "    }\n"
        "}\n");
}

void settingsWindow(benchmark::State &state)
{
    firstFrame(
        state,
        QUrl(QStringLiteral("qrc:/qt/qml/Norvane/Settings/SettingsView.qml")),
        {{QStringLiteral("initialSection"), QStringLiteral("profilo")}},
        [](QQuickItem *root) {
            auto *pages = root->findChild<QQuickItem *>(QStringLiteral("settingsPage"));
            return pages && pages->property("item").value<QQuickItem *>() != nullptr;
        },
        state.range(0) ? &sharedEngine() : nullptr);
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
    // The first page, made after the first frame, is drawn before the changes are timed.
    auto *pages = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("settingsPage"));
    while (pages && !pages->property("item").value<QQuickItem *>())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
    BenchWorkspace::reportPercentiles(state, std::move(samples));
}

} // namespace

// Argument 0: a window with an engine of its own; 1: windows of one engine, as in the application.
BENCHMARK(emptyWindow)->Arg(0)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(textWindow)->Arg(0)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(settingsWindow)->Arg(0)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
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
