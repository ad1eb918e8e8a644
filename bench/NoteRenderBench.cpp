// The note renderer over a long note: its render model built (every line classified, its inline
// Markdown read and its to-do cleaned, with and without search terms to mark), and the renderer
// shown in a window until its first frame, as its own scroll view (only the rows in view made)
// beside the same rows all made in a host's column, as the former Repeater of every row did.

#include "bench/BenchWorkspace.h"
#include "ui/notes/InlineMarkdown.h"
#include "ui/notes/NoteRenderModel.h"
#include "ui/theme/IconTable.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)

namespace {

// A note of `lines` lines in the shapes an AI note has: headings, bullets with times,
// paragraphs with emphasis and links, and to-dos with owners, states and due dates.
QString longNote(int lines)
{
    const QStringList shapes = {
        QStringLiteral("## Decisioni %1"),
        QStringLiteral("- Il **budget** del trimestre %1 resta invariato [12:%1]"),
        QStringLiteral("Anna presenta la _roadmap_ e chiede chi segue la [migrazione](https://example.com/m/%1)."),
        QStringLiteral("- [ ] **Marco** – Inviare il report %1 ⏳ 📅 2025-03-14"),
        QStringLiteral("- [x] Chiudere il contratto con il fornitore %1 [1:02:%1]"),
        QStringLiteral(""),
        QStringLiteral("### Dettagli %1"),
        QStringLiteral("* Punto `codice` numero %1 con ~~vecchia~~ nuova data 14/03"),
    };
    QStringList out;
    for (int i = 0; i < lines; ++i) {
        const QString &shape = shapes[i % shapes.size()];
        out << (shape.isEmpty() ? shape : shape.arg(i % 60, 2, 10, QLatin1Char('0')));
    }
    return out.join(u'\n');
}

const QStringList &terms()
{
    static const QStringList words{QStringLiteral("budget"), QStringLiteral("report")};
    return words;
}

void BM_BuildRenderModel(benchmark::State &state)
{
    const QString note = longNote(int(state.range(0)));
    const QStringList highlight = state.range(1) ? terms() : QStringList();
    for (auto _ : state) {
        NoteRenderModel model;
        model.setHighlight(highlight);
        model.setText(note);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildRenderModel)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

// The terms of a search typed over a note already shown: only the marks are found again.
void BM_ChangeTerms(benchmark::State &state)
{
    NoteRenderModel model;
    model.setText(longNote(int(state.range(0))));
    bool on = false;
    for (auto _ : state) {
        model.setHighlight(on ? QStringList() : terms());
        on = !on;
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_ChangeTerms)->Arg(2000)->Unit(benchmark::kMillisecond);

// The renderer made anew over the note with terms, until the frame that shows it: as its own
// scroll view (0) or with every row made in a host's scrolling column (1).
void BM_ShowNote(benchmark::State &state)
{
    const bool everyRow = state.range(1) != 0;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(900, 800);
    window.show();
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    loop.exec();

    const QByteArray qml = everyRow
        ? "import QtQuick\nimport Norvane.Notes\nFlickable {\n property alias text: notes.text\n contentHeight: "
          "notes.height\n"
          " MarkdownNotes { id: notes; objectName: \"notes\"; width: parent.width; highlight: [\"budget\", \"report\"];"
          " toggleEnabled: true; dueEnabled: true; deleteEnabled: true; ownerEnabled: true; seekEnabled: true }\n}"
        : "import QtQuick\nimport Norvane.Notes\nMarkdownNotes { objectName: \"notes\"; scrolls: true; inset: 28;"
          " highlight: [\"budget\", \"report\"];"
          " toggleEnabled: true; dueEnabled: true; deleteEnabled: true; ownerEnabled: true; seekEnabled: true }";
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/NoteView.qml")));
    if (!component.isReady()) {
        const std::string why = component.errorString().toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    const QString note = longNote(int(state.range(0)));
    std::vector<double> samples;
    qsizetype made = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QObject> object(component.createWithInitialProperties({{QStringLiteral("text"), note}}));
        auto *item = qobject_cast<QQuickItem *>(object.get());
        if (!item) {
            state.SkipWithError("the renderer did not load");
            return;
        }
        item->setParentItem(window.contentItem());
        item->setSize(window.contentItem()->size());
        loop.exec();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        samples.push_back(ms);
        QQuickItem *notes
            = item->objectName() == u"notes" ? item : item->findChild<QQuickItem *>(QStringLiteral("notes"));
        auto *list = notes ? notes->property("rowList").value<QQuickItem *>() : nullptr;
        made = 0;
        if (list) {
            for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
                made += row->objectName() == u"noteRow" ? 1 : 0;
        }
        object.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    BenchWorkspace::reportPercentiles(state, std::move(samples));
    state.counters["rows_made"] = double(made);
}
BENCHMARK(BM_ShowNote)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One line of 40,000 characters in the shapes that once made the reader scan ahead from every
// one of them: brackets, backticks of growing runs, link tails that never close. Target:
// under 5 ms each.
void BM_LongLine(benchmark::State &state)
{
    QString line;
    switch (state.range(0)) {
    case 0:
        line = QString(40000, u'[');
        break;
    case 1:
        for (int n = 1; line.size() < 40000; ++n)
            line += QString(n % 200 + 1, u'`') + u'a';
        break;
    default:
        while (line.size() < 40000)
            line += QStringLiteral("[a](x (");
        break;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(InlineMarkdown::parse(line));
}
BENCHMARK(BM_LongLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    IconTable::installThemeFallback();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
