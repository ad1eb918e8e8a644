// Meeting-link detection over an event description of 160,000 characters: a link followed by
// a long run of closing brackets (what once made the tail trimming count them again at every
// one), and a long description of ordinary words with the call link at its end. Target:
// under 5 ms each.
#include "Core/services/MeetingLink.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

void detectInLongDescription(benchmark::State &state)
{
    QString text;
    if (state.range(0) == 0) {
        text = QStringLiteral("https://a.bc/") + QString(160000, u')');
    } else {
        while (text.size() < 160000)
            text += QStringLiteral("Ordine del giorno: bilancio, www.example.com/doc (bozza), varie. ");
        text += QStringLiteral("https://acme.zoom.us/j/123456789");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MeetingLink::find(text));
}

} // namespace

BENCHMARK(detectInLongDescription)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
