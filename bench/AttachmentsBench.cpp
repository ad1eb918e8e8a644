// A meeting page's attachments: the bar's list of 300 files with their size marks, read again
// as on every change of the folder, and how long attaching a 500 MB file holds the main thread
// (the call itself, and the longest pause of the event loop while the copy runs).
#include "Core/base/Defaults.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "ui/detail/MeetingDetailViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kAttachments = 300;
constexpr qint64 kLargeFile = 500LL * 1024 * 1024;

QString libraryRoot()
{
    return BenchWorkspace::folder().path() + QStringLiteral("/library");
}

// One meeting folder with its "meta.json"; its id.
QString makeMeeting(const QString &id)
{
    const QString folder = libraryRoot() + u'/' + id;
    QDir().mkpath(folder);
    QFile meta(folder + QStringLiteral("/meta.json"));
    if (meta.open(QIODevice::WriteOnly))
        meta.write(QJsonDocument(QJsonObject{{QStringLiteral("title"), id}}).toJson(QJsonDocument::Compact));
    return id;
}

// A file of `size` bytes that takes no room until written (sparse).
bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

struct Library {
    MeetingStore store;
    QString manyId;
    QString emptyId;
};

Library &library()
{
    static Library *made = [] {
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), libraryRoot());
        auto *lib = new Library;
        lib->manyId = makeMeeting(QStringLiteral("2026-03-02_09-00-00"));
        lib->emptyId = makeMeeting(QStringLiteral("2026-03-03_09-00-00"));
        const QString attachments = libraryRoot() + u'/' + lib->manyId + QStringLiteral("/attachments");
        QDir().mkpath(attachments);
        // Every tenth file is over the sync limit, so the marks are worked out, not skipped.
        for (int i = 0; i < kAttachments; ++i) {
            const QString name = QStringLiteral("Allegato %1.%2")
                                     .arg(i)
                                     .arg(i % 3 == 0 ? QStringLiteral("pdf") : QStringLiteral("png"));
            (void)makeFile(attachments + u'/' + name, i % 10 == 0 ? 30LL * 1024 * 1024 : 4096);
        }
        lib->store.reload();
        return lib;
    }();
    return *made;
}

// The bar read again, as after an attach, a removal or a store change: the folder listed,
// sorted, and each file's icon and size mark worked out. A removal refused at once (the path
// is no attachment) leaves the folder as it is and runs only that reading.
void attachmentsBarOf300(benchmark::State &state)
{
    Library &lib = library();
    MeetingDetailViewModel page(MeetingDetailViewModel::Services{.store = &lib.store, .syncOn = true});
    page.setMeetingID(lib.manyId);
    page.appear();
    if (page.attachments()->chips().size() != kAttachments)
        state.SkipWithError("the attachments were not listed");
    const QString notAnAttachment = libraryRoot() + QStringLiteral("/nowhere.pdf");
    for (auto _ : state) {
        page.attachments()->remove(notAnAttachment);
        benchmark::DoNotOptimize(page.attachments()->chips().size());
    }
}
BENCHMARK(attachmentsBarOf300)->Unit(benchmark::kMillisecond);

// Attaching one 500 MB file: the time the call holds the main thread (the figure measured),
// and the longest the event loop then waits between two turns while the copy runs
// ("longest_pause_ms", the worst over the iterations).
void attachLargeFile(benchmark::State &state)
{
    Library &lib = library();
    const QString source = BenchWorkspace::folder().path() + QStringLiteral("/picked/registrazione.mov");
    QDir().mkpath(QFileInfo(source).path());
    if (!makeFile(source, kLargeFile)) {
        state.SkipWithError("the source could not be made");
        return;
    }
    const QString copy = libraryRoot() + u'/' + lib.emptyId + QStringLiteral("/attachments/registrazione.mov");
    double longestPause = 0;
    for (auto _ : state) {
        MeetingDetailViewModel page(MeetingDetailViewModel::Services{.store = &lib.store, .syncOn = true});
        page.setMeetingID(lib.emptyId);
        page.appear();
        QElapsedTimer call;
        call.start();
        page.attachments()->add({QUrl::fromLocalFile(source)});
        state.SetIterationTime(double(call.nsecsElapsed()) / 1e9);

        QElapsedTimer sinceTurn;
        sinceTurn.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            longestPause = std::max(longestPause, double(sinceTurn.nsecsElapsed()) / 1e6);
            sinceTurn.restart();
        });
        ticker.start(1);
        while (page.attachments()->attaching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ticker.stop();
        if (page.notice()->failure())
            state.SkipWithError("the copy failed");
        page.attachments()->remove(copy);
    }
    state.counters["longest_pause_ms"] = longestPause;
    QFile::remove(source);
}
BENCHMARK(attachLargeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return BenchWorkspace::run(argc, argv);
}
