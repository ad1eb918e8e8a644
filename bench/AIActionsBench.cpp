// The to-dos written by hand under the AI note, computed after each keystroke in either draft,
// over a 2,000-line AI note and a 2,000-line personal note with 300 to-dos each; and the
// self-review request of a 1 MB timed transcript.
#include "Core/ai/ProfileContext.h"
#include "Core/ai/questions/DebriefRequest.h"
#include "bench/BenchWorkspace.h"
#include "ui/detail/ManualActions.h"

#include <benchmark/benchmark.h>

namespace {

QString note(const QString &prefix, int lines, int todos)
{
    QStringList out;
    int made = 0;
    for (int i = 0; i < lines; ++i) {
        if (i % 6 == 0 && made++ < todos)
            out.append(QStringLiteral("- [ ] %1 azione %2 da  seguire [12:%3] 📅 2026-03-%4")
                           .arg(prefix)
                           .arg(i)
                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        else
            out.append(QStringLiteral("Riga %1 di testo della nota con qualche parola in più.").arg(i));
    }
    return out.join(u'\n');
}

void manualActionsBelowAINote(benchmark::State &state)
{
    const QString ai = note(QStringLiteral("Anna"), 2000, 300);
    // The same to-dos as the AI note except for the case of the name, plus one that exists only
    // here.
    const QString mine = note(QStringLiteral("anna"), 2000, 300) + QStringLiteral("\n- [ ] Nuova cosa mia");
    for (auto _ : state)
        benchmark::DoNotOptimize(ManualActions::belowAINote(ai, mine));
}
BENCHMARK(manualActionsBelowAINote)->Unit(benchmark::kMillisecond);

// Gives an empty profile text, so the prompt is measured without any personal context.
class NoProfile final : public ProfileContext
{
public:
    QString aiContext(bool) const override { return {}; }
};

void debriefRequestOf1MB(benchmark::State &state)
{
    QString timed;
    // size() counts UTF-16 units, not bytes, and the loop stops after the line that reaches
    // 1,048,576. Index 75 is stamped "[1:15]". The text is built before the timed loop, so its
    // cost is not measured.
    for (int i = 0; timed.size() < 1024 * 1024; ++i)
        timed += QStringLiteral("[%1:%2] Tu: Parliamo delle consegne di marzo, poi del budget 👍\n")
                     .arg(i / 60)
                     .arg(i % 60, 2, 10, QLatin1Char('0'));
    const NoProfile profile;
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a result nobody reads.
        benchmark::DoNotOptimize(DebriefRequest::userMessage(timed));
        benchmark::DoNotOptimize(DebriefRequest::systemPrompt(true,
            QStringLiteral("Budget"),
            std::nullopt,
            QDateTime(QDate(2026, 3, 2), QTime(9, 0)),
            profile));
    }
}
BENCHMARK(debriefRequestOf1MB)->Unit(benchmark::kMillisecond);

} // namespace

// The BENCHMARK lines have already registered both functions during static initialisation, before
// main() begins.
int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
