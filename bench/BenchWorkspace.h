#pragma once

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

// One private folder for a benchmark run: generated libraries live there, and HOME, the
// XDG folders and the defaults point into it, so no run touches the user's own files.
namespace BenchWorkspace {

QTemporaryDir &folder();

// The number of meetings a library-sized benchmark generates: NORVANE_BENCH_MEETINGS when it
// holds a positive number (so one run can be made at 10,000 and another at 50,000), else the
// benchmark's own default.
int librarySize(int fallback);

// Sets up the folder and the environment, runs `setUp` (locales and the like), then the
// benchmarks named on the command line.
int run(int argc, char **argv, const std::function<void()> &setUp = {});

// The floor a library reload is measured against: list the root and read every "meta.json".
// Returns the bytes read, so the work cannot be optimised away.
qint64 listAndReadMeta(const QString &root);

// The floor an unchanged reload is measured against: list the root and stat every meeting
// folder and the files a reload reads from it ("meta.json", the two notes, the transcript),
// side by side on the thread pool as reload does. Returns the bytes the stamps count.
qint64 listAndStatFolders(const QString &root);

// Gives every file and folder under `root` a modification time a day old: the library of a
// real user, not one written a moment ago (a file that fresh is read again on every reload).
void backdate(const QString &root);

// Writes the median and the 99th percentile of `samples` as the counters "<prefix>median_ms"
// and "<prefix>p99_ms"; nothing when there are none.
void reportPercentiles(benchmark::State &state, std::vector<double> samples, const std::string &prefix = {});

// The CPU time the calling thread has used, in milliseconds: what a main thread spends, apart
// from what workers do meanwhile.
double threadCpuMs();

// The time the calling thread has been ready to run but waiting for a core, in milliseconds
// (the kernel's scheduler statistics): what a loaded machine adds to a thread that does not block.
double threadRunWaitMs();

} // namespace BenchWorkspace
