// The three-way merge of a long note: 5,000 lines, 50 changes on each side in different places
// (reworded lines, ticked to-dos, added lines), as the meeting page merges a change that arrived
// on disk into unsaved edits. Target: median under 10 ms.
#include "Core/sync/MarkdownMerge.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int s_lines = 5000;
constexpr int s_changes = 50;

QStringList baseLines()
{
    QStringList lines;
    lines.reserve(s_lines);
    for (int i = 0; i < s_lines; ++i) {
        if (i % 50 == 0)
            lines.append(QStringLiteral("## Sezione %1").arg(i / 50));
        else if (i % 7 == 0)
            lines.append(QStringLiteral("- [ ] Mandare il preventivo %1 a Marco entro il 12/03").arg(i));
        else if (i % 3 == 0)
            lines.append(QStringLiteral("- Decisione %1: il fornitore di Verona resta per il trimestre").arg(i));
        else
            lines.append(
                QStringLiteral("Anna presenta il punto %1 della roadmap e chiede chi segue i clienti.").arg(i));
    }
    return lines;
}

// One change every hundred lines from `offset`: a ticked to-do, a reworded line or a new line.
QString changed(QStringList lines, int offset, const QString &who)
{
    for (int n = s_changes - 1; n >= 0; --n) {
        const int at = offset + n * (s_lines / s_changes);
        QString &line = lines[at];
        if (line.startsWith(QStringLiteral("- [ ]")))
            line.replace(3, 1, u'x');
        else if (n % 3 == 0)
            lines.insert(at + 1, QStringLiteral("Aggiunta di %1 alla riga %2").arg(who).arg(at));
        else
            line += QStringLiteral(" (rivisto da %1)").arg(who);
    }
    return lines.join(u'\n');
}

void mergeLongNote(benchmark::State &state)
{
    const QStringList lines = baseLines();
    const QString base = lines.join(u'\n');
    const QString mine = changed(lines, 14, QStringLiteral("me"));
    const QString theirs = changed(lines, 63, QStringLiteral("loro"));
    for (auto _ : state) {
        MarkdownMerge::Result result = MarkdownMerge::merge(base, mine, theirs, true);
        benchmark::DoNotOptimize(result);
        if (result.conflicts != 0) {
            state.SkipWithError("changes far apart should merge cleanly");
            break;
        }
    }
}

// Two unrelated 10,000-line versions of a note over a third: once a table of their product,
// now linear. Target: under 200 ms and 50 MB. The peak of the process's memory is reported.
void mergeUnrelatedNotes(benchmark::State &state)
{
    const auto version = [](const QString &who) {
        QStringList lines;
        for (int i = 0; i < 10000; ++i)
            lines.append(i % 10 == 0 ? QString() : QStringLiteral("%1 scrive la riga %2 del verbale").arg(who).arg(i));
        return lines.join(u'\n');
    };
    const QString base = version(QStringLiteral("Base"));
    const QString mine = version(QStringLiteral("Anna"));
    const QString theirs = version(QStringLiteral("Marco"));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        MarkdownMerge::Result result = MarkdownMerge::merge(base, mine, theirs, true);
        benchmark::DoNotOptimize(result);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    state.counters["peakMB"] = double(after.ru_maxrss) / 1024.0;
    state.counters["peakGrowthMB"] = double(after.ru_maxrss - before.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(mergeUnrelatedNotes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(mergeLongNote)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
