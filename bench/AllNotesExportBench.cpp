// The export of every note of a large library against copying the same files with cp, and
// the audio space's count over as many folders against listing and stat-ing them. Both run off
// the main thread in the app, so the window keeps drawing; here they are timed alone.
#include "Core/audio/AudioArchive.h"
#include "Core/base/FileIO.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/theme/LibraryExport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

#include <map>

#include <benchmark/benchmark.h>

namespace {

struct Library {
    QString root;
    QStringList folders;
    QList<LibraryExport::Entry> entries;
};

// `count` meetings with notes and a small WAV each, made once per size.
const Library &library(int count)
{
    static std::map<int, Library> made;
    Library &lib = made[count];
    if (lib.root.isEmpty()) {
        lib.root = BenchWorkspace::folder().path() + QStringLiteral("/library%1").arg(count);
        const QStringList ids = MeetingFixtures::generate(lib.root, count);
        for (const QString &id : ids) {
            const QString folder = lib.root + u'/' + id;
            (void)FileIO::writeData(folder + QStringLiteral("/mixed_16k.wav"), QByteArray(4096, '\0'));
            lib.folders.append(folder);
            lib.entries.append({id, folder, QStringLiteral("Riunione settimanale del team")});
        }
        BenchWorkspace::backdate(lib.root);
    }
    return lib;
}

QString freshFolder(const QString &name, int round)
{
    const QString folder = BenchWorkspace::folder().path() + QStringLiteral("/%1-%2").arg(name).arg(round);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The floor: cp copies every "notes.md" (under its meeting's folder name, so none collide).
void copyWithCp(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder(QStringLiteral("cp"), round++);
        QStringList files;
        for (const LibraryExport::Entry &entry : lib.entries)
            files.append(entry.id + QStringLiteral("/notes.md"));
        state.ResumeTiming();
        // In batches, to stay under the argument limit.
        for (qsizetype from = 0; from < files.size(); from += 2000) {
            QProcess cp;
            cp.setWorkingDirectory(lib.root);
            cp.start(QStringLiteral("cp"),
                QStringList{QStringLiteral("--parents"), QStringLiteral("-t"), target} + files.mid(from, 2000));
            if (!cp.waitForFinished(-1) || cp.exitCode() != 0) {
                state.SkipWithError("cp failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void exportAllNotes(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = freshFolder(QStringLiteral("export"), round++);
        state.ResumeTiming();
        const QStringList written = LibraryExport::write(lib.entries, target).written;
        if (written.size() != lib.entries.size())
            state.SkipWithError("not every note was written");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: list each folder's files and stat each one, and the folder itself for its age.
void listAndStat(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString &folder : lib.folders) {
            struct stat info {
            };
            (void)::stat(QFile::encodeName(folder).constData(), &info);
            QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                if (::stat(QFile::encodeName(it.next()).constData(), &info) == 0)
                    bytes += info.st_size;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void audioStats(benchmark::State &state)
{
    const Library &lib = library(int(state.range(0)));
    for (auto _ : state) {
        const AudioArchive::Stats stats = AudioArchive::stats(lib.folders, 90);
        if (stats.wavCount != lib.folders.size())
            state.SkipWithError("not every WAV was counted");
        benchmark::DoNotOptimize(stats);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(copyWithCp)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(exportAllNotes)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listAndStat)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(audioStats)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
