/*
 * Tests the transcript that follows playback, first its model alone and then the QML view over 300
 * segments. Player joins the real controller to a fake backend and manual timers, so nothing
 * sounds and the timers move only when a test advances them. A position reaches the model directly
 * or from the controller, and the model picks the active row; a click on a row or chip goes the
 * other way and ends in the backend's recorded position. A load has to be answered with loadedAs
 * before the controller is ready to play.
 */
#include "ui/notes/AudioJump.h"
#include "ui/notes/AudioPlayerController.h"
#include "ui/notes/HighlightedTextFormatter.h"
#include "ui/notes/SyncedTranscriptModel.h"

#include "Core/base/Clock.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "tests/support/ManualTimers.h"
#include "tests/ui/QmlTestKit.h"
#include "tests/ui/notes/PlaybackFake.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <optional>

// Statically linked QML plugins have to be named in the program, or the linker may drop them and
// the QML imports would not resolve.
Q_IMPORT_QML_PLUGIN(Norvane_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Norvane_NotesPlugin)

namespace {

using Speaker = TranscriptSegment::Speaker;

// Each segment lasts 4 s. With starts 10 s apart this leaves 6 s between segments in which nobody
// speaks.
TranscriptSegment seg(double start, std::optional<Speaker> speaker = std::nullopt, const char *text = "frase")
{
    return {start, start + 4, QString::fromUtf8(text), speaker};
}

// Five segments at 10, 20, 30, 40 and 50 s: me, me, none, me, other.
QList<TranscriptSegment> fiveSegments()
{
    return {seg(10, Speaker::me), seg(20, Speaker::me), seg(30), seg(40, Speaker::me), seg(50, Speaker::other)};
}

// The controller over the fake backend, with its own timers and request channel.
struct Player {
    // The order matters: the timers refer to the clock, and the controller, declared last, is
    // destroyed first, while the timers and the request channel it points to still exist.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    ManualTimers timers{clock};
    AudioJump jump;
    PlaybackFake *backend = nullptr;
    std::unique_ptr<AudioPlayerController> controller;

    Player()
    {
        auto fake = std::make_unique<PlaybackFake>();
        // The pointer is taken before the fake is moved into the controller, which owns it from
        // then on; it is valid only as long as the controller.
        backend = fake.get();
        controller = std::make_unique<AudioPlayerController>(std::move(fake), &timers, &jump);
    }
};

class SyncedTranscriptModelTest : public NorvaneTest
{
};

} // namespace

TEST_F(SyncedTranscriptModelTest, TheActiveRowIsTheLastStartedSegmentAndOnlyTheOldAndNewRowsChange)
{
    SyncedTranscriptModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A position may arrive before the segments do; the model must take it without an active row.
    model.setPosition(5);
    EXPECT_EQ(model.activeIndex(), std::nullopt); // no segments at all

    model.setContent(fiveSegments(), {});
    struct Case {
        double at;
        std::optional<qsizetype> active;
    };
    // A segment counts as started a little early: 9.96 already activates the one at 10, but 19.94
    // does not yet activate the one at 20. The slack thus lies between 0.04 and 0.06 s. Past the
    // last end, at 120, the last row stays active. The order of the cases also moves the position
    // backwards.
    for (const Case &c : {Case{5, std::nullopt},
             Case{9.96, 0},
             Case{19.94, 0},
             Case{25, 1},
             Case{19.96, 1},
             Case{120, 4},
             Case{0, std::nullopt}}) {
        model.setPosition(c.at);
        EXPECT_EQ(model.activeIndex(), c.active) << c.at;
        // Where no row should be active this looks at row 0, which must then not be active either.
        EXPECT_EQ(model.index(c.active.value_or(0)).data(SyncedTranscriptModel::ActiveRole).toBool(),
            c.active.has_value())
            << c.at;
    }

    model.setPosition(25);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy active(&model, &SyncedTranscriptModel::activeIndexChanged);
    model.setPosition(45);
    // From 25 to 45 the active row goes from 1 to 3. Row 2 between them is not announced: there
    // are two signals of one row each, not one range.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changed[1][0].toModelIndex().row(), 3);
    EXPECT_EQ(changed[0][0].toModelIndex(), changed[0][1].toModelIndex());
    EXPECT_EQ(active.size(), 1);
    model.setPosition(46); // the same row: nothing to tell
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(active.size(), 1);
}

TEST_F(SyncedTranscriptModelTest, LabelsShowAtEachChangeOfSpeakerAndAfterAGap)
{
    SyncedTranscriptModel model;
    model.setContent(fiveSegments(), {});
    // Row 1 hides its label because the speaker is the same as in row 0. Row 2 has no speaker and
    // shows none, and after it row 3 names the same speaker again.
    const QList<bool> shown{true, false, false, true, true};
    const QStringList labels{u"Tu"_qs, u"Tu"_qs, QString(), u"Tu"_qs, u"Interlocutore"_qs};
    // The speaker as a number: 0 for none, 1 for me, 2 for the other.
    const QList<int> speakers{1, 1, 0, 1, 2};
    for (int row = 0; row < 5; ++row) {
        const QModelIndex at = model.index(row);
        EXPECT_EQ(at.data(SyncedTranscriptModel::ShowSpeakerRole).toBool(), shown[row]) << row;
        EXPECT_EQ(at.data(SyncedTranscriptModel::SpeakerLabelRole).toString(), labels[row]) << row;
        EXPECT_EQ(at.data(SyncedTranscriptModel::SpeakerRole).toInt(), speakers[row]) << row;
    }
    EXPECT_EQ(model.index(4).data(SyncedTranscriptModel::TimeLabelRole).toString(), u"0:50"_qs);
    EXPECT_FALSE(model.gutter()); // no moments: no mark column, labels at 60
}

TEST_F(SyncedTranscriptModelTest, MomentsMarkTheirSegmentOnceAndSetWhereClicksPlayFrom)
{
    SyncedTranscriptModel model;
    // Given out of order: 45 and 42 both fall in segment 3, and 45 comes first in the list;
    // 2 lies before the first segment.
    model.setContent(fiveSegments(), {Moment{45}, Moment{2}, Moment{42}, Moment{70}});
    EXPECT_TRUE(model.gutter());
    // One mark for each segment. The 2 lies before the first start and goes to row 0, the 70 lies
    // after the last and goes to row 4. In row 3 the 45 wins over the earlier 42 because it comes
    // first in the list.
    const QMap<qsizetype, double> marks{{0, 2}, {3, 45}, {4, 70}};
    EXPECT_EQ(model.marks(), marks);
    EXPECT_TRUE(model.index(0).data(SyncedTranscriptModel::MarkedRole).toBool());
    EXPECT_FALSE(model.index(1).data(SyncedTranscriptModel::MarkedRole).toBool());
    EXPECT_EQ(model.index(3).data(SyncedTranscriptModel::TooltipRole).toString(),
        u"L'hai segnato in call · riascolta da poco prima"_qs);
    EXPECT_EQ(model.index(1).data(SyncedTranscriptModel::TooltipRole).toString(), u"Riproduci da qui"_qs);

    // Every moment is a chip, in time order.
    QList<double> chips;
    for (const QVariant &chip : model.momentChips())
        chips.append(chip.toMap().value(u"at"_qs).toDouble());
    // Chips, unlike marks, keep both moments of one segment and are sorted whatever order they
    // were given in.
    EXPECT_EQ(chips, (QList<double>{2, 42, 45, 70}));

    struct Case {
        qsizetype row;
        double from;
    };
    // An unmarked row plays from its start, 20 for row 1. A marked row plays from 40 s before its
    // moment: 45 gives 5 and 70 gives 30, while 2 would give -38 and is held at 0.
    for (const Case &c : {Case{0, 0}, Case{1, 20}, Case{3, 5}, Case{4, 30}})
        EXPECT_DOUBLE_EQ(model.playTime(c.row), c.from) << c.row;
    EXPECT_DOUBLE_EQ(SyncedTranscriptModel::chipPlayTime(25), 0);
    EXPECT_DOUBLE_EQ(SyncedTranscriptModel::chipPlayTime(100), 60);
}

TEST_F(SyncedTranscriptModelTest, ALeaveClearsTheHoverOnlyWhileItNamesItsRow)
{
    SyncedTranscriptModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setContent(fiveSegments(), {});
    model.hoverEntered(3);
    model.hoverEntered(4); // row 4 entered before row 3's leave arrives
    // The late leave names row 3 while row 4 is hovered, so it is ignored.
    model.hoverLeft(3);
    EXPECT_EQ(model.hoveredIndex(), 4);
    EXPECT_TRUE(model.index(4).data(SyncedTranscriptModel::HoveredRole).toBool());
    EXPECT_FALSE(model.index(3).data(SyncedTranscriptModel::HoveredRole).toBool());
    model.hoverLeft(4);
    EXPECT_EQ(model.hoveredIndex(), std::nullopt);
}

TEST_F(SyncedTranscriptModelTest, RowsAndChipsPlayWithTheLeadAndNeverBeforeTheStart)
{
    Player p;
    // The file only has to exist for the load; the fake backend records the path and never reads
    // it, so these four bytes are enough.
    writeFile(tempPath(u"a.wav"_qs), "RIFF");
    ASSERT_TRUE(p.controller->load(tempPath(u"a.wav"_qs)));
    p.backend->loadedAs(600);
    SyncedTranscriptModel model;
    model.setPlayer(p.controller.get());
    model.setContent(fiveSegments(), {Moment{45}, Moment{130}});

    model.playRow(1);
    // Row 1 starts at 20 and playback begins 0.3 s earlier, at 19.7. The lead is added on top of
    // playTime, which returned the bare 20 in the test above.
    EXPECT_DOUBLE_EQ(p.backend->at, 19.7);
    model.playRow(3); // marked at 45: from 5 s, less the lead
    EXPECT_DOUBLE_EQ(p.backend->at, 4.7);
    // The model follows the controller it was given: 4.7 s lies before the first segment, so no
    // row is active after this click.
    EXPECT_EQ(model.activeIndex(), std::nullopt);
    // The result is the row in which the moment itself lies, here 3, although playback starts
    // before the first segment. A view can use it to scroll to the moment.
    EXPECT_EQ(model.playChip(45), 3);
    EXPECT_DOUBLE_EQ(p.backend->at, 4.7);
    EXPECT_EQ(model.playChip(130), 4);
    // 130 - 40 - 0.3 = 89.7. Both that second and the moment lie after the last start, so row 4 is
    // returned as well as active.
    EXPECT_DOUBLE_EQ(p.backend->at, 89.7);
    EXPECT_EQ(model.activeIndex(), 4);
    model.setContent(fiveSegments(), {Moment{30}});
    model.playRow(2); // marked at 30: 40 s before is before the start
    // 30 - 40 is below zero, and taking off the lead as well must not make the position negative.
    EXPECT_DOUBLE_EQ(p.backend->at, 0);
}

TEST_F(SyncedTranscriptModelTest, TheCardMarksTermsAndKeepsItsLinesAsPlainText)
{
    QTextDocument document;
    const QString text = u"Perché <b>il budget</b>\nBUDGET e <img src=\"http://x/y.png\">"_qs;
    HighlightedTextFormatter::fill(document, text, {u"budget"_qs});
    EXPECT_EQ(document.blockCount(), 2);
    // The tags come back letter for letter, so the text was inserted as plain text and not read as
    // HTML. The line feed makes the second block.
    EXPECT_EQ(document.toPlainText(), text);
    QStringList marked;
    // A marked term is a text fragment with a background of its own, so the marks are found by
    // walking the fragments of each block.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().background().style() != Qt::NoBrush)
                marked.append(it.fragment().text());
        }
    }
    // The match ignores case, and the text keeps its own letters.
    EXPECT_EQ(marked, (QStringList{u"budget"_qs, u"BUDGET"_qs}));
    EXPECT_TRUE(document.allFormats().size() > 0);
    // The image named in the text is not a resource of the document, so showing a transcript does
    // not fetch it.
    EXPECT_EQ(document.resource(QTextDocument::ImageResource, QUrl(u"http://x/y.png"_qs)), QVariant());
}

// ---- The view offscreen, over 300 segments

namespace {

class SyncedTranscriptQmlTest : public QmlTest<>
{
protected:
    void SetUp() override
    {
        QmlTest::SetUp();
        failOnWarnings();
        m_folder = tempPath(u"meeting"_qs);
        QDir().mkpath(m_folder);
        QList<TranscriptSegment> segments;
        // Segment i starts at i * 5 s, so a second divided by 5 gives its row. Speakers run in
        // groups of seven, four segments of one and three of the other.
        for (int i = 0; i < 300; ++i)
            segments.append({i * 5.0,
                i * 5.0 + 4.5,
                u"Frase numero %1 sul budget del trimestre."_qs.arg(i),
                i % 7 < 4 ? Speaker::me : Speaker::other});
        TranscriptSegmentsStore::save(segments, m_folder);
        // Segments and moments are saved before the view is shown, because the view gets only the
        // folder and reads them from there.
        MomentsStore::save({Moment{20}, Moment{400}, Moment{1200}}, m_folder);
        m_audio = m_folder + u"/mixed_16k.wav"_qs;
        writeFile(m_audio, "RIFF");
    }

    QQuickItem *show()
    {
        // The controller is handed in from outside, so the test can drive the fake backend behind
        // the view.
        return showFile(u"Norvane/Notes/SyncedTranscriptPlayer.qml"_qs,
            QSize(700, 500),
            {{u"audioPath"_qs, m_audio},
                {u"folder"_qs, m_folder},
                {u"meetingID"_qs, u"m1"_qs},
                {u"highlightTerms"_qs, QStringList{u"budget"_qs}},
                {u"player"_qs, QVariant::fromValue(static_cast<QObject *>(m_player->controller.get()))}});
    }

    QQuickItem *list() const { return m_view->rootObject()->property("listView").value<QQuickItem *>(); }
    QQuickItem *row(int index) const
    {
        QQuickItem *item = nullptr;
        // The list creates items only for rows in or near its visible part; for a row far away
        // this gives null, which centred takes as not centred.
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }
    // The row's middle, in the list's own coordinates, against the list's middle.
    bool centred(int index) const
    {
        QQuickItem *item = row(index);
        if (!item)
            return false;
        // Mapping into the list's own coordinates takes the scroll position into account; up to 2
        // pixels off still counts as centred.
        const QPointF middle = item->mapToItem(list(), QPointF(0, item->height() / 2));
        return std::abs(middle.y() - list()->height() / 2) < 2;
    }

    std::optional<Player> m_player{std::in_place};
    QString m_folder;
    QString m_audio;
};

} // namespace

TEST_F(SyncedTranscriptQmlTest, ThePlayingRowIsCentredAndClicksPlayFromTheirSecond)
{
    QQuickItem *root = show();
    ASSERT_TRUE(root);
    AudioPlayerController &player = *m_player->controller;
    ASSERT_EQ(m_player->backend->opened, QStringList{m_audio});
    m_player->backend->loadedAs(1500);
    ASSERT_TRUE(player.ready());
    auto *transcript = root->property("transcript").value<SyncedTranscriptModel *>();
    ASSERT_TRUE(transcript);
    EXPECT_EQ(transcript->count(), 300);

    // 751 / 5 = 150.2, so the position lies in segment 150, which starts at 750.
    player.seek(751); // segment 150
    EXPECT_EQ(transcript->activeIndex(), 150);
    ASSERT_TRUE(waitUntil([&] { return centred(150); }));
    player.seek(1000.2); // segment 200
    ASSERT_TRUE(waitUntil([&] { return centred(200); }));

    // A click on an unmarked row plays from its start, less the lead.
    QQuickItem *line = itemNamed(row(199), u"segmentLine"_qs);
    ASSERT_TRUE(line);
    click(m_view.get(), centre(line));
    // Row 199 starts at 995, less the lead of 0.3.
    EXPECT_DOUBLE_EQ(m_player->backend->at, 994.7);
    EXPECT_TRUE(player.isPlaying());
    // The lead puts playback at 994.7, which still belongs to segment 198. The list therefore
    // centres the row before the clicked one until playback reaches 995.
    ASSERT_TRUE(waitUntil([&] { return centred(198); }));

    // The moments stay in sight while the list follows a row far down: below the player, above
    // the rows, where a click reaches them.
    settle();
    const QList<QQuickItem *> chips = itemsNamed(root, u"transcriptMomentChip"_qs);
    ASSERT_EQ(chips.size(), 3);
    QQuickItem *bar = itemNamed(root, u"playerBar"_qs);
    ASSERT_TRUE(bar);
    // Bar, chips and list have different parents, so their edges are compared in scene
    // coordinates.
    const qreal barBottom = bar->mapToScene(QPointF(0, bar->height())).y();
    const qreal listTop = list()->mapToScene(QPointF(0, 0)).y();
    for (QQuickItem *chip : chips) {
        const QRectF place = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
        EXPECT_TRUE(chip->isVisible());
        EXPECT_GE(place.top(), barBottom);
        EXPECT_LE(place.bottom(), listTop + 0.5);
    }
    // A chip plays from 40 s before its moment and centres the row the moment lies in.
    click(m_view.get(), centre(chips[1]));
    // The second chip is the moment at 400, and 400 - 40 - 0.3 = 359.7.
    EXPECT_DOUBLE_EQ(m_player->backend->at, 359.7);
    ASSERT_TRUE(waitUntil([&] { return centred(80); }));
    // The chip centres row 80, where the moment at 400 lies, while the active row is 71, which
    // covers 355 to 360. Following the active row must not pull the list away from the moment at
    // once.
    EXPECT_EQ(transcript->activeIndex(), 71);
}

TEST_F(SyncedTranscriptQmlTest, ARequestIsServedOnceReadyAndItsRetryEndsWithTheView)
{
    AudioJump &jump = m_player->jump;
    jump.post(u"altra"_qs, 12);
    ASSERT_TRUE(show());
    AudioPlayerController &player = *m_player->controller;
    // The request posted before the view appeared names another meeting, so the view asks for no
    // retry on its account.
    EXPECT_FALSE(player.retryPending());

    jump.post(u"m1"_qs, 300);
    EXPECT_TRUE(player.retryPending()); // not ready yet: asked again in 0.15 s
    m_player->backend->loadedAs(1500);
    // The retry runs on the manual timers, so nothing happens until this step. By then the backend
    // has loaded, the request is served and the channel is emptied.
    m_player->timers.advance(AudioPlayerController::tick);
    EXPECT_FALSE(jump.request().has_value());
    // A request plays from its own second less the lead, 300 - 0.3, without the 40 s that a moment
    // gets.
    EXPECT_DOUBLE_EQ(m_player->backend->at, 299.7);
    EXPECT_TRUE(player.isPlaying());

    // Another meeting's request stays for its own player.
    jump.post(u"altra"_qs, 12);
    EXPECT_EQ(jump.request()->meeting, u"altra"_qs);

    // Not ready again (a new load): a pending request is retried only while the view is there.
    player.load(m_audio);
    jump.post(u"m1"_qs, 60);
    EXPECT_TRUE(player.retryPending());
    // Destroying the view has to cancel the retry, leaving no timer behind. The controller belongs
    // to the fixture and outlives the view, so it can still be asked.
    m_view.reset();
    EXPECT_FALSE(player.retryPending());
    EXPECT_EQ(m_player->timers.pending(), 0);
    // Only the retry ends; the request itself stays in the channel and is not lost with the view.
    EXPECT_EQ(jump.request()->meeting, u"m1"_qs);
}
