/*
 * Checks the header above the sidebar: its timer text, the pill that shows a running session, and
 * its buttons. The header keeps no session of its own; the tests set flags on the shared session
 * model and read the resulting labels, symbols and enabled states back from the header. Its
 * actions write to the window's view model, changing the selection, opening sheets or starting a
 * multiple selection, so the header needs a view before it is used.
 */
#include "tests/ui/window/WindowFixture.h"
#include "ui/window/ContentViewModel.h"
#include "ui/window/SidebarHeaderModel.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

// Joins a header to a view model made anew for each test over the shared meeting store.
class SidebarHeaderTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        view = std::make_unique<ContentViewModel>(MeetingStore::shared(), model);
        header.setView(view.get());
    }
    void TearDown() override
    {
        // The header is a plain member and outlives the view, so it is detached first and isn't
        // left pointing at a destroyed object.
        header.setView(nullptr);
        view.reset();
        WindowFixture::TearDown();
    }

    std::unique_ptr<ContentViewModel> view;
    SidebarHeaderModel header;
};

TEST_F(SidebarHeaderTest, TimeCountsWholeMinutesWithoutHours)
{
    // Fractions are cut off, not rounded, so 59.99 stays 00:59. Minutes run on past the hour: 3725
    // seconds are 62 minutes and 5 seconds, shown as 62:05, and 6000 seconds need three digits.
    // Negative values and NaN give 00:00.
    const QList<std::pair<double, QString>> cases = {
        {0, QStringLiteral("00:00")},
        {59, QStringLiteral("00:59")},
        {59.99, QStringLiteral("00:59")},
        {60, QStringLiteral("01:00")},
        {3725, QStringLiteral("62:05")},
        {6000, QStringLiteral("100:00")},
        {-4, QStringLiteral("00:00")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("00:00")},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(SidebarHeaderModel::timeString(seconds), text) << seconds;
}

// The pill and the two buttons for each state of the session, as the recorder publishes it.
TEST_F(SidebarHeaderTest, PillAndButtonsFollowThePhaseOfTheSession)
{
    struct Case {
        const char *what;
        bool live, recording, transcribing, generating;
        bool pill;
        // The status has a text even while the pill is hidden, as in the idle case, where it falls
        // back to the general one.
        QString status;
        QString symbol;
        QString tint;
        QString record;
        bool recordEnabled;
        bool newNoteEnabled;
    };
    // In these cases the pill is visible exactly when the session is live, and a new note is
    // possible exactly when it isn't. The record button is disabled only during transcription;
    // while recording it stays enabled because it then serves to stop.
    const QList<Case> cases = {
        {"idle",
            false,
            false,
            false,
            false,
            false,
            QStringLiteral("Elaborazione…"),
            {},
            {},
            QStringLiteral("Nuova registrazione"),
            true,
            true},
        {"recording",
            true,
            true,
            false,
            false,
            true,
            QStringLiteral("Registrazione in corso"),
            QStringLiteral("record.circle.fill"),
            QStringLiteral("red"),
            QStringLiteral("Ferma e trascrivi"),
            true,
            false},
        {"transcribing",
            true,
            false,
            true,
            false,
            true,
            QStringLiteral("Trascrizione…"),
            QStringLiteral("waveform"),
            QStringLiteral("secondary"),
            QStringLiteral("Nuova registrazione"),
            false,
            false},
        // The note is a request of its own once the session has ended: neither button waits for it.
        {"writing the note",
            false,
            false,
            false,
            true,
            false,
            QStringLiteral("Riassunto…"),
            QStringLiteral("sparkles"),
            QStringLiteral("accent"),
            QStringLiteral("Nuova registrazione"),
            true,
            true},
        {"an import before its transcription",
            true,
            false,
            false,
            false,
            true,
            QStringLiteral("Elaborazione…"),
            {},
            {},
            QStringLiteral("Nuova registrazione"),
            true,
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All four flags are set in every pass, so nothing carries over from the case before.
        model->setIsLiveSession(c.live);
        model->setIsRecording(c.recording);
        model->setIsTranscribing(c.transcribing);
        model->setIsGeneratingNotes(c.generating);
        EXPECT_EQ(header.pillVisible(), c.pill);
        EXPECT_EQ(header.pillStatus(), c.status);
        EXPECT_EQ(header.phaseSymbol(), c.symbol);
        EXPECT_EQ(header.phaseTintName(), c.tint);
        EXPECT_EQ(header.recordLabel(), c.record);
        EXPECT_EQ(header.recordSymbol(), c.recording ? QStringLiteral("stop.fill") : QStringLiteral("record.circle"));
        EXPECT_EQ(header.recordEnabled(), c.recordEnabled);
        EXPECT_EQ(header.newNoteEnabled(), c.newNoteEnabled);
    }

    // The spy is created after the loop so that it doesn't count the changes made there. The last
    // case left recording off, which makes the next call a real change; the test asks for at least
    // two signals, so extra ones do no harm.
    QSignalSpy changes(&header, &SidebarHeaderModel::stateChanged);
    model->setIsRecording(true);
    model->setElapsed(3725);
    EXPECT_GE(changes.count(), 2);
    EXPECT_EQ(header.timeText(), QStringLiteral("62:05"));
}

TEST_F(SidebarHeaderTest, PillLeadsToTheRecordedMeetingAndButtonsSetTheWindowsFields)
{
    startRecording(QStringLiteral("2026-03-02_09-00-00"));
    header.openLiveMeeting();
    EXPECT_EQ(view->routing()->sel(), Selection::meeting(QStringLiteral("2026-03-02_09-00-00")));
    // Without an active meeting there is nothing to lead to, so the pill falls back to the home
    // section.
    model->setActiveMeetingID({});
    header.openLiveMeeting();
    EXPECT_EQ(view->routing()->sel(), Selection::section(Selection::Kind::home));

    // Old values are planted first, because a sheet that opened with leftovers from an earlier,
    // cancelled note would go unnoticed if the fields were empty anyway.
    view->sheets()->setNewNoteTitle(QStringLiteral("vecchio"));
    view->sheets()->setNewNoteFolder(QStringLiteral("Acme"));
    header.newNote();
    EXPECT_TRUE(view->sheets()->showNewNote());
    EXPECT_TRUE(view->sheets()->newNoteTitle().isEmpty());
    EXPECT_TRUE(view->sheets()->newNoteFolder().isEmpty());

    view->sheets()->setNewFolderName(QStringLiteral("vecchio"));
    header.newProject();
    EXPECT_TRUE(view->sheets()->showNewFolder());
    EXPECT_TRUE(view->sheets()->newFolderName().isEmpty());

    // A selection left from before must not carry over into the new selecting mode, where it would
    // mark meetings the user hasn't chosen.
    view->setSelectedIDs({QStringLiteral("x")});
    header.startSelecting();
    EXPECT_TRUE(view->selecting());
    EXPECT_TRUE(view->selectedIDs().isEmpty());
}

} // namespace
