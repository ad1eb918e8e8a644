// Building the render model of a long note: every line classified, its inline Markdown read
// and its to-do cleaned, with and without search terms to mark.

#include "ui/notes/InlineMarkdown.h"
#include "ui/notes/NoteRenderModel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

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

void BM_BuildRenderModel(benchmark::State &state)
{
    const QString note = longNote(int(state.range(0)));
    const QStringList terms
        = state.range(1) ? QStringList{QStringLiteral("budget"), QStringLiteral("report")} : QStringList();
    for (auto _ : state) {
        NoteRenderModel model;
        model.setHighlight(terms);
        model.setText(note);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildRenderModel)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
