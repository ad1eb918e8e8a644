/*
 * Gives benchmarks a throwaway place to run and the means to measure there. run() makes the
 * temporary folder, points the environment and defaults into it, and only then calls the set-up
 * and the benchmarks, so paths derived from HOME resolve inside it. The two listing functions do
 * bare file access to compare against, and the two thread clocks give running totals, to be read
 * twice and subtracted.
 */
#include "bench/BenchWorkspace.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

namespace BenchWorkspace {

qint64 listAndReadMeta(const QString &root)
{
    qint64 bytes = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        bytes += FileIO::readData(it.next() + QStringLiteral("/meta.json")).data.size();
    return bytes;
}

qint64 listAndStatFolders(const QString &root)
{
    QStringList folders;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext())
        folders.append(it.next());
    // blockingMapped returns once the folders are all done, with one size for each, so the workers
    // share no total and the sum below needs no lock.
    const QList<qint64> sizes = QtConcurrent::blockingMapped(folders, [](const QString &folder) {
        qint64 bytes = 0;
        // The empty name stats the folder itself; a file that is missing adds nothing.
        for (const char *name : {"", "/meta.json", "/notes.md", "/mynotes.md", "/transcript.txt"}) {
            struct stat info {
            };
            const QByteArray path = QFile::encodeName(folder) + name;
            if (::stat(path.constData(), &info) == 0)
                bytes += info.st_size;
        }
        return bytes;
    });
    qint64 bytes = 0;
    for (const qint64 size : sizes)
        bytes += size;
    return bytes;
}

void backdate(const QString &root)
{
    const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
    const timespec times[2] = {{dayAgo, 0}, {dayAgo, 0}};
    // Call this after the last write, since adding a file gives its folder a fresh time again. The
    // iterator does not return `root` itself, which keeps its own time.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), times, 0);
}

int librarySize(int fallback)
{
    bool ok = false;
    // Unset, "0", "-5" and "20k" all give the fallback.
    const int size = qEnvironmentVariableIntValue("NORVANE_BENCH_MEETINGS", &ok);
    return ok && size > 0 ? size : fallback;
}

QTemporaryDir &folder()
{
    // Made on the first call and shared from then on; a normal exit deletes it with its contents.
    static QTemporaryDir dir;
    return dir;
}

int run(int argc, char **argv, const std::function<void()> &setUp)
{
    QCoreApplication app(argc, argv);
    if (!folder().isValid())
        return 1;
    const QByteArray home = QFile::encodeName(folder().path() + QStringLiteral("/home"));
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    Defaults::resetSharedForTests(folder().path() + QStringLiteral("/defaults.json"));
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void reportPercentiles(benchmark::State &state, std::vector<double> samples, const std::string &prefix)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters[prefix + "median_ms"] = samples[samples.size() / 2];
    // 200 samples give index 198, while up to 100 give the largest. The median of an even count is
    // the upper middle one: index 2 of 4.
    state.counters[prefix + "p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double threadRunWaitMs()
{
    // "/proc/thread-self/schedstat": time on a core, time waiting in the run queue, slices (ns).
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // Field 1 is the wait: "1200000 3400000 17" gives 3.4 ms.
    return stat.readAll().split(' ').value(1).toDouble() / 1e6;
}

} // namespace BenchWorkspace
