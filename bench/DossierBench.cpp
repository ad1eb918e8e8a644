// The dossier of one meeting with 20 earlier calls of the same title and 5 attachments whose text
// is already cached, as a question or a brief asks for it.
#include "Core/base/DateText.h"
#include "Core/base/Defaults.h"
#include "Core/files/documents/AttachmentText.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"

#include <QDir>
#include <QFile>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

namespace {

// Creates the missing parent folders first, since QFile makes the file but not its directories. An
// existing file is truncated, and the bytes reach the disk when `file` goes out of scope.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The text is the same on every run. Each eleventh word ends a line, so 1500 words give 136 full
// lines of 81 bytes and four trailing words, 11044 bytes in all.
QByteArray paragraph(int words)
{
    QByteArray out;
    for (int i = 0; i < words; ++i)
        out += (i % 11 == 10) ? "decisione.\n" : "parola ";
    return out;
}

struct Library {
    MeetingStore store;
    Meeting meeting;
};

Library &library()
{
    // Built on the first call only and never deleted, so the reference stays valid until the
    // process ends.
    static Library *made = [] {
        const QString root = BenchWorkspace::folder().path() + QStringLiteral("/lib");
        Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        // All 21 meetings share this title and folder.
        const QByteArray meta = R"({"title":"Revisione settimanale del progetto","folder":"Alfa"})";
        for (int day = 1; day <= 20; ++day) {
            // Day 3 gives 2026-01-03_10-00-00; all twenty dates fall before the measured meeting
            // in March.
            const QString folder = root + QStringLiteral("/2026-01-%1_10-00-00").arg(day, 2, 10, QLatin1Char('0'));
            write(folder + QStringLiteral("/meta.json"), meta);
            write(folder + QStringLiteral("/notes.md"), "# Revisione\n" + paragraph(1500));
            write(folder + QStringLiteral("/transcript.txt"), paragraph(6000));
        }
        const QString folder = root + QStringLiteral("/2026-03-03_10-00-00");
        write(folder + QStringLiteral("/meta.json"), meta);
        write(folder + QStringLiteral("/mynotes.md"), paragraph(800));
        write(folder + QStringLiteral("/notes.md"), paragraph(2000));
        write(folder + QStringLiteral("/transcript.txt"), paragraph(7000));
        for (int i = 0; i < 5; ++i)
            write(folder + QStringLiteral("/attachments/doc%1.md").arg(i), paragraph(2500));
        // The key has to equal the "folder" value in the metadata above.
        write(root + QStringLiteral("/_synthesis.json"), R"({"Alfa":{"sig":"x","text":"Il progetto va bene."}})");
        auto *library = new Library;
        library->store.reload();
        // Keeps its own copy of the meeting; with no matching id it would stay
        // default-constructed.
        for (const Meeting &m : library->store.meetings())
            if (m.id == QStringLiteral("2026-03-03_10-00-00"))
                library->meeting = m;
        // Fill the attachment cache once: the benchmark measures the dossier, not the parsing.
        for (const QString &file : MeetingStore::attachments(library->meeting))
            (void)AttachmentText::text(file);
        return library;
    }();
    return *made;
}

void BM_MeetingDossier(benchmark::State &state)
{
    // Fetched before the loop, so that generating the files is not timed.
    Library &lib = library();
    for (auto _ : state) {
        // Blocks until the coroutine finishes, so an iteration covers the whole dossier.
        MeetingDossier dossier = QCoro::waitFor(lib.store.dossier(lib.meeting, {}, true, std::nullopt));
        benchmark::DoNotOptimize(dossier.sections.size());
    }
}
// Wall-clock time also counts waiting and work on other threads, which this thread's CPU time
// would miss.
BENCHMARK(BM_MeetingDossier)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // A fixed locale keeps date text independent of the machine's settings.
    return BenchWorkspace::run(argc, argv, [] { DateText::setLocaleForTests(QStringLiteral("it_IT")); });
}
