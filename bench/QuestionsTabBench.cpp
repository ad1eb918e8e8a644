// The questions tab of a meeting in a 10,000-meeting library: the start of a question until it
// returns to the event loop (the dossier is built in its task), the conversation's list model
// of 200 long answers, and the call link looked up among 500 calendar events.
#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/base/Defaults.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/detail/ChatListModel.h"
#include "ui/detail/MeetingDetailViewModel.h"

#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMeetings = 10000;

struct Library {
    MeetingStore store;
    QString id;
};

Library &library()
{
    // Built on the first call and shared by the benchmarks that need it. The object is never
    // deleted, so the store's destructor does not run while statics are torn down at exit.
    static Library *made = [] {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        const QStringList ids = MeetingFixtures::generate(root, kMeetings);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        auto *library = new Library;
        library->store.reload();
        // With 10,000 ids this is the one at index 5,000; value() gives an empty string instead of
        // asserting if none were generated.
        library->id = ids.value(ids.size() / 2);
        return library;
    }();
    return *made;
}

// The start of a question; its request goes to a closed local port, so nothing leaves the machine.
void askQuestionStart(benchmark::State &state)
{
    Library &lib = library();
    (void)AIEndpoints::setBaseUrlForTests(QUrl(QStringLiteral("http://127.0.0.1:9")));
    // Declared outside the loop so that it outlives each round's page, which is handed a pointer
    // to it.
    AIManager manager;
    manager.setProvider(AIProvider::norvane);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<MeetingDetailViewModel>(MeetingDetailViewModel::Services{.store = &lib.store});
        page->setAIManager(&manager);
        page->setMeetingID(lib.id);
        page->appear();
        page->questions()->setQuestion(QStringLiteral("Cosa è stato deciso sul budget?"));
        state.ResumeTiming();
        // The only timed step. The loop body runs no event loop of its own, so asking() is read
        // right after the synchronous part of the question.
        page->questions()->ask();
        state.PauseTiming();
        if (!page->questions()->asking())
            state.SkipWithError("the question did not start");
        // The page goes while its question is still pending, with the clock stopped, so the next
        // round starts from a fresh one.
        page.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because paused setup does not add to the measured time: left to itself, the
// library could pick far more rounds.
BENCHMARK(askQuestionStart)->Unit(benchmark::kMillisecond)->Iterations(30);

void chatModelOf200Pairs(benchmark::State &state)
{
    QList<QAPair> pairs;
    for (int i = 0; i < 200; ++i) {
        QAPair pair;
        pair.question = QStringLiteral("Domanda numero %1 sul progetto?").arg(i);
        pair.answer = QString(4000, u'r');
        pairs.append(pair);
    }
    // The heading repeats the question of pair 7 word for word, and appears 20 times.
    const QString notes
        = QStringLiteral("Appunti\n\n---\n\n### Domanda numero 7 sul progetto?\n\nrisposta\n").repeated(20);
    for (auto _ : state) {
        ChatListModel model;
        model.setNotes(notes);
        model.setPairs(pairs);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(chatModelOf200Pairs)->Unit(benchmark::kMillisecond);

void callLinkAmong500Events(benchmark::State &state)
{
    Library &lib = library();
    QList<CalEvent> events;
    for (int i = 0; i < 500; ++i) {
        CalEvent event;
        // Event 499 gets "calendario-2:evento-499", since 499 % 7 is 2. The meeting's
        // "altro:evento-499" equals no whole id here and shares only the part after the colon.
        event.id = QStringLiteral("calendario-%1:evento-%2").arg(i % 7).arg(i);
        event.meetingURL = QUrl(QStringLiteral("https://meet.example/%1").arg(i));
        events.append(event);
    }
    // The meeting's event is the last one.
    const QString folder = lib.store.meetings().first().folder;
    // A copy, so its id stays usable after the reload below.
    Meeting meeting = lib.store.meetings().first();
    (void)MeetingStore::writeMeta(folder,
        QJsonObject{{QStringLiteral("title"), meeting.title},
            {QStringLiteral("eventId"), QStringLiteral("altro:evento-499")}});
    lib.store.reload();
    MeetingDetailViewModel page(MeetingDetailViewModel::Services{.store = &lib.store});
    page.setMeetingID(meeting.id);
    page.setEventsForTests(events);
    if (!page.meetingCallURL())
        state.SkipWithError("no link found");
    for (auto _ : state)
        benchmark::DoNotOptimize(page.meetingCallURL());
}
BENCHMARK(callLinkAmong500Events)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this when the GUI application is created, so it has to be set before run().
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return BenchWorkspace::run(argc, argv);
}
