// The synced transcript of a three-hour meeting: its rows built from 4,000 segments and 60
// moments, one playback tick (the position moves, the active row changes, the two rows are
// told), and the tab's state on the meeting's page derived again after a store change, with
// the meeting in a library of 10,000. Targets: the build under 20 ms, a tick under 1 ms, the
// tab after a store change under 2 ms.

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/files/index/MeetingIndex.h"
#include "Core/store/MeetingStore.h"
#include "bench/BenchWorkspace.h"
#include "tests/support/MeetingFixtures.h"
#include "ui/detail/MeetingDetailViewModel.h"
#include "ui/notes/SyncedTranscriptModel.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int segmentCount = 4000;
constexpr int kMeetings = 10000;
constexpr double meetingLength = 3 * 3600.0;

QList<TranscriptSegment> segments()
{
    QList<TranscriptSegment> list;
    list.reserve(segmentCount);
    const double step = meetingLength / segmentCount;
    for (int i = 0; i < segmentCount; ++i)
        list.append({i * step,
            i * step + step * 0.9,
            QStringLiteral("Frase %1 sul budget del trimestre e sulla roadmap del prodotto.").arg(i),
            i % 5 < 3 ? TranscriptSegment::Speaker::me : TranscriptSegment::Speaker::other});
    return list;
}

QList<Moment> moments()
{
    QList<Moment> list;
    for (int i = 0; i < 60; ++i)
        list.append(Moment{meetingLength - i * 177.0});
    return list;
}

void BM_BuildRows(benchmark::State &state)
{
    const QList<TranscriptSegment> all = segments();
    const QList<Moment> marks = moments();
    for (auto _ : state) {
        SyncedTranscriptModel model;
        model.setContent(all, marks);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond);

void BM_PlaybackTick(benchmark::State &state)
{
    SyncedTranscriptModel model;
    model.setContent(segments(), moments());
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&changed] { ++changed; });
    double at = 0;
    for (auto _ : state) {
        at += 3; // a bit more than one segment a tick: every tick moves the active row
        if (at > meetingLength)
            at = 0;
        model.setPosition(at);
        benchmark::DoNotOptimize(model.activeRow());
    }
    benchmark::DoNotOptimize(changed);
}
BENCHMARK(BM_PlaybackTick)->Unit(benchmark::kMicrosecond);

// The header of an empty 16 kHz mono WAV: the page only asks whether the recording is there.
QByteArray wavHeader()
{
    QByteArray header;
    const auto put = [&header](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char((value >> (8 * i)) & 0xff));
    };
    header.append("RIFF");
    put(36, 4);
    header.append("WAVEfmt ");
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2);
    put(16000, 4);
    put(32000, 4);
    put(2, 2);
    put(16, 2);
    header.append("data");
    put(0, 4);
    return header;
}

// The library, and in its middle the three-hour meeting with its segments, moments, text and
// recording; its neighbour is the meeting another window edits.
struct Library {
    QString root;
    QString id;
    QString other;
    MeetingStore store;

    Library()
    {
        root = BenchWorkspace::folder().path() + QStringLiteral("/library");
        const QStringList ids = MeetingFixtures::generate(root, kMeetings);
        id = ids.at(kMeetings / 2);
        other = ids.at(kMeetings / 2 + 1);
        const QString folder = root + u'/' + id;
        const QList<TranscriptSegment> all = segments();
        TranscriptSegmentsStore::save(all, folder);
        MomentsStore::save(moments(), folder);
        (void)FileIO::writeText(folder + QStringLiteral("/transcript.txt"),
            TranscriptSegmentsStore::labeledTranscript(all).value_or(QString()));
        (void)FileIO::writeData(folder + QStringLiteral("/mixed_16k.wav"), wavHeader());
        BenchWorkspace::backdate(root);
        (void)Defaults::shared().set(QStringLiteral("recordingsFolder"), root);
        store.reload();
        MeetingIndex::shared().waitForIdle();
    }
};

// Timed: what the meeting's page does on the store's signals (the note files merged in, the
// meeting looked up, the texts and the tab's state derived again) and the tab's properties
// read as its bindings read them. The reload itself is the store's, and not timed.
void BM_TabAfterStoreChange(benchmark::State &state)
{
    static Library lib;
    QElapsedTimer clock;
    qint64 spent = 0;
    int emissions = 0;
    // Connected before the page and after it, so each pair brackets the page's own slots.
    const auto start = [&] { clock.start(); };
    QObject::connect(&lib.store, &MeetingStore::objectWillChange, &lib.store, start);
    QObject::connect(&lib.store, &MeetingStore::meetingsReloaded, &lib.store, start);
    auto page = std::make_unique<MeetingDetailViewModel>(MeetingDetailViewModel::Services{.store = &lib.store});
    page->setMeetingID(lib.id);
    page->setHighlight(QStringLiteral("budget roadmap"));
    page->appear();
    page->setTab(MeetingDetailViewModel::Tab::transcript);
    qint64 bytes = 0;
    QObject::connect(&lib.store, &MeetingStore::objectWillChange, &lib.store, [&] {
        spent += clock.nsecsElapsed();
        ++emissions;
    });
    QObject::connect(&lib.store, &MeetingStore::meetingsReloaded, &lib.store, [&] {
        const TranscriptTab &tab = *page->transcript();
        bytes += tab.transcriptViewRaw() + tab.hasSegments() + tab.offersFormatPicker() + tab.offersFormat()
            + tab.formatEnabled() + tab.formattingThis() + tab.formatLabel().size() + tab.formatHint().size()
            + tab.aboveCardRaw() + tab.playerAudioPath().size() + tab.meetingFolder().size() + tab.recovering()
            + tab.transcribeEnabled() + tab.showsNoAudioText() + page->shownTranscript().size()
            + page->highlightTerms().size() + tab.formatError().size();
        spent += clock.nsecsElapsed();
        ++emissions;
    });
    if (page->transcript()->transcriptView() != TranscriptTab::TranscriptView::synced
        || page->highlightTerms().size() != 2 || MomentsStore::load(page->transcript()->meetingFolder()).size() != 60) {
        state.SkipWithError("the page does not show the synced transcript of the long meeting");
        QObject::disconnect(&lib.store, nullptr, &lib.store, nullptr);
        return;
    }
    const QString otherFolder = lib.root + u'/' + lib.other;
    int round = 0;
    for (auto _ : state) {
        // Another meeting renamed, as a sync or another window would, then the store reloads.
        QJsonObject object = Json::parseObject(FileIO::readData(otherFolder + QStringLiteral("/meta.json")).data)
                                 .value_or(QJsonObject());
        object.insert(QStringLiteral("title"), QStringLiteral("Titolo %1").arg(++round));
        (void)MeetingStore::writeMeta(otherFolder, object);
        spent = 0;
        lib.store.reload();
        state.SetIterationTime(double(spent) / 1e9);
        MeetingIndex::shared().waitForIdle();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["signals"] = double(emissions) / double(std::max<qint64>(1, state.iterations()));
    QObject::disconnect(&lib.store, nullptr, &lib.store, nullptr);
}
BENCHMARK(BM_TabAfterStoreChange)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    return BenchWorkspace::run(argc, argv);
}
