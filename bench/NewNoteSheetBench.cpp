// "Crea" in the new-note sheet with a project chosen, over a library of 10,000 meetings: from
// the sheet's action until the new meeting is the window's selection, against the one store
// reload of the same library that the action promises to cost.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/window/ContentViewModel.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMeetings = 10000;

struct Library {
    QString root;
    QString project;
    MeetingStore store;
    std::unique_ptr<ContentViewModel> view;

    Library()
    {
        root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        (void)MeetingFixtures::generate(root, kMeetings);
        // Files written a moment ago are read again on every reload; a user's library is older.
        BenchWorkspace::backdate(root);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        store.reload();
        MeetingIndex::shared().waitForIdle();
        project = store.folders().value(0);
        view = std::make_unique<ContentViewModel>(store, nullptr);
    }

    // The library as it was before the round: the new folder gone, the store reloaded.
    void remove(const QString &folder)
    {
        QDir(folder).removeRecursively();
        store.reload();
        MeetingIndex::shared().waitForIdle();
    }
};

Library &library()
{
    static Library shared;
    return shared;
}

// The floor: a meeting folder of a draft in the project written by hand, then one reload.
void floorOneReload(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = lib.root + u'/' + MeetingStore::folderID(QDateTime::currentDateTime());
        QDir().mkpath(folder);
        (void)FileIO::writeData(folder + QStringLiteral("/mynotes.md"), QByteArray());
        (void)MeetingStore::writeMeta(folder,
            QJsonObject{{QStringLiteral("title"), QStringLiteral("Rinnovo contratto")},
                {QStringLiteral("folder"), lib.project}});
        state.ResumeTiming();
        lib.store.reload();
        state.PauseTiming();
        if (lib.store.meetings().size() != kMeetings + 1)
            state.SkipWithError("the reload did not find the new folder");
        lib.remove(folder);
        state.ResumeTiming();
    }
}

void createInProject(benchmark::State &state)
{
    Library &lib = library();
    ContentViewModel &view = *lib.view;
    const QString title = QStringLiteral("Rinnovo contratto");
    for (auto _ : state) {
        state.PauseTiming();
        // The sheet open with its fields filled in, over another page.
        view.routing()->goHome();
        view.sheets()->setShowNewNote(true);
        view.sheets()->setNewNoteTitle(title);
        view.sheets()->setNewNoteFolder(lib.project);
        state.ResumeTiming();
        const bool made = view.commands()->createNote();
        state.PauseTiming();
        const std::optional<Meeting> &shown = view.routing()->pageMeeting();
        if (!made || view.routing()->page() != ContentRouting::Page::meeting || !shown || shown->title != title
            || shown->folderName != lib.project || view.routing()->sel() != Selection::meeting(shown->id)) {
            state.SkipWithError("the new meeting is not selected in its project");
            break;
        }
        const QString folder = shown->folder;
        lib.remove(folder);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(floorOneReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(createInProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
