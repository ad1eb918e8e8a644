// Deleting many selected actions on the actions page over a large library (its size from
// NORVANE_BENCH_MEETINGS, 10,000 unless set; about four actions a meeting): 1,000 and 5,000 of
// them, picked across the whole list as a filter picks them, from the confirmation until the
// page shows the list without them. The time is the user's wait; the counters give the main
// thread's CPU time over it and the longest it kept an event waiting, and beside them the
// floor, measured in the same round: the note files the deletion changed and the defaults file
// that holds the deleted actions, written again with the same bytes the same way.
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/actions/ActionsViewModel.h"

#include <QCoreApplication>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Library {
    QString root = BenchWorkspace::folder().path() + QStringLiteral("/library");
    MeetingStore store;

    Library()
    {
        MeetingFixtures::generate(root, BenchWorkspace::librarySize(10000));
        BenchWorkspace::backdate(root);
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        store.reload();
        store.reloadActions();
        MeetingIndex::shared().waitForIdle();
    }
};

Library &library()
{
    static Library shared;
    return shared;
}

// The longest an event posted from another thread every 5 ms waited for the main thread: what a
// frame of the window would wait.
class Heartbeat
{
public:
    Heartbeat()
        : m_thread([state = m_state] {
            while (!state->stop) {
                QMetaObject::invokeMethod(
                    qApp,
                    [state, sent = Clock::now()] { state->longest = std::max(state->longest, msSince(sent)); },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    Heartbeat(const Heartbeat &) = delete;
    Heartbeat &operator=(const Heartbeat &) = delete;
    ~Heartbeat() { stop(); }
    // Stops the beats and takes in those still posted; the longest wait.
    double stop()
    {
        m_state->stop = true;
        if (m_thread.joinable())
            m_thread.join();
        QCoreApplication::sendPostedEvents();
        return m_state->longest;
    }

private:
    struct State {
        std::atomic<bool> stop{false};
        double longest = 0; // main thread only
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

void deleteSelected(benchmark::State &state)
{
    Library &lib = library();
    const auto count = qsizetype(state.range(0));
    ActionsViewModel page(&lib.store);
    while (page.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<double> cpu;
    std::vector<double> longest;
    std::vector<double> floors;
    double waited = 0;
    double floored = 0;
    for (auto _ : state) {
        // Each round stores a list of deleted actions of its own size.
        lib.store.setDeletedTodos({});
        const QList<ActionItem> &all = lib.store.actions();
        if (all.size() < count) {
            state.SkipWithError("the library has too few actions left");
            break;
        }
        page.startSelecting();
        const qsizetype step = all.size() / count;
        QSet<QString> notes;
        for (qsizetype k = 0; k < count; ++k) {
            const ActionItem &item = all.at(k * step);
            page.toggleSelection(item.id());
            notes.insert(item.meetingID + u'/' + item.file());
        }
        const qsizetype before = lib.store.actions().size();

        Heartbeat beat;
        const double cpuBefore = BenchWorkspace::threadCpuMs();
        const Clock::time_point start = Clock::now();
        page.deleteSelected();
        while (lib.store.deletingActions() || page.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double wall = msSince(start);
        cpu.push_back(BenchWorkspace::threadCpuMs() - cpuBefore);
        longest.push_back(beat.stop());
        if (lib.store.actions().size() != before - count || lib.store.deletedTodos().size() != count) {
            state.SkipWithError("the selected actions were not all deleted");
            break;
        }

        // The floor: the same files written again as they stand, the same way.
        QList<FileIO::Write> writes;
        for (const QString &note : std::as_const(notes)) {
            const QString path = lib.root + u'/' + note;
            writes.append({path, FileIO::readData(path).data, std::nullopt});
        }
        const QString defaults = Defaults::shared().filePath();
        const QByteArray settings = FileIO::readData(defaults).data;
        const Clock::time_point floorStart = Clock::now();
        const QList<std::expected<void, QString>> written = FileIO::writeTogether(writes);
        const bool settingsWritten = FileIO::writeData(defaults, settings).has_value();
        const double floor = msSince(floorStart);
        if (!settingsWritten || std::ranges::any_of(written, [](const auto &one) { return !one; })) {
            state.SkipWithError("the floor's files were not written");
            break;
        }
        floors.push_back(floor);
        state.SetIterationTime(wall / 1000.0);
        waited += wall;
        floored += floor;
    }
    BenchWorkspace::reportPercentiles(state, cpu, "main_cpu_");
    BenchWorkspace::reportPercentiles(state, longest, "main_wait_");
    BenchWorkspace::reportPercentiles(state, floors, "floor_");
    state.counters["x_floor"] = floored > 0 ? waited / floored : 0;
    state.counters["meetings"] = double(lib.store.meetings().size());
}

} // namespace

BENCHMARK(deleteSelected)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
