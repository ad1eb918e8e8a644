/*
 * Turns the recorder's flags, the active meeting's title and the sidebar state into what the live
 * pane displays. Recorder signals lead to refresh(), which gathers a Flags value, has the static
 * layoutOf() derive a Layout from it, and announces the layout only if it differs from the cached
 * one. Meeting title and source tags are cached the same way by their own refresh methods, and a
 * changed title triggers refresh() because the layout depends on it. Other texts are read from the
 * recorder on demand. The pause and stop commands check the recorder's state before acting on it.
 */
#include "ui/window/LivePaneModel.h"

#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "ui/detail/LiveOutputPaneModel.h"
#include "ui/theme/ClockText.h"
#include "ui/theme/ThemeManager.h"

#include <QtQml/qqmlextensionplugin.h>

#include <cmath>

// The pane's output pane is Norvane.Detail's: every program that loads this module loads that one.
Q_IMPORT_QML_PLUGIN(Norvane_DetailPlugin)
// The pages the router shows for the sections across meetings.
Q_IMPORT_QML_PLUGIN(Norvane_ActionsPlugin)

LivePaneModel::LivePaneModel(QObject *parent)
    : QObject(parent)
{
    // The notes font size depends on the theme alone, so this connection is independent of the
    // recorder and store and survives their replacement.
    connect(&ThemeManager::shared(), &ThemeManager::textSizeChanged, this, &LivePaneModel::notesPixelSizeChanged);
    setStore(&MeetingStore::shared());
    setRecorder(RecorderModel::shared());
}

LivePaneModel::Phase LivePaneModel::phaseOf(const Flags &flags)
{
    // Capture wins over every other flag, so a recording that is also stopping still reads as
    // Recording or Paused. isPaused has no effect once isRecording is false.
    if (flags.isRecording)
        return flags.isPaused ? Phase::Paused : Phase::Recording;
    if (flags.isTranscribing)
        return Phase::Transcribing;
    if (flags.isGeneratingNotes)
        return Phase::GeneratingNotes;
    if (flags.isStopping)
        return Phase::Stopping;
    return Phase::Preparing;
}

LivePaneModel::Layout LivePaneModel::layoutOf(const Flags &flags)
{
    Layout out;
    out.phase = phaseOf(flags);
    const bool recording = flags.isRecording;
    out.showsDot = recording;
    if (out.phase == Phase::Transcribing)
        out.phaseSymbol = QStringLiteral("waveform");
    else if (out.phase == Phase::GeneratingNotes)
        out.phaseSymbol = QStringLiteral("sparkles");
    out.phaseSymbolAccent = out.phase == Phase::GeneratingNotes;
    out.showsTime = recording;
    out.showsPause = recording;
    out.pauseResumes = recording && flags.isPaused;
    // Shown only while the sidebar is hidden, unlike the pause control, which appears during any
    // recording.
    out.showsStop = recording && flags.sidebarHidden;
    const bool processing = flags.isLiveSession || flags.isTranscribing || flags.isGeneratingNotes;
    // A live session counts as processing, but a running capture overrides that: recording in a
    // live session leaves stop enabled, while transcribing after capture disables it. Starting or
    // stopping disables it in either case. With no flags set the result is true, although
    // showsStop is then false.
    out.stopEnabled = !flags.isStarting && !flags.isStopping && (recording || !processing);
    out.showsMeetingTitle = recording && flags.hasMeetingTitle;
    out.showsSpinner = flags.isTranscribing || flags.isGeneratingNotes;
    out.showsWarning = flags.hasWarning;
    out.showsRecordingGroup = recording;
    // Hidden in just one case: recording without live transcription. After capture it is shown
    // whatever that setting is.
    out.showsOutputPane = flags.liveTranscription || !recording;
    out.outputIsLive = recording;
    return out;
}

QString LivePaneModel::titleOf(Phase phase)
{
    // The four phases without capture share one title; the symbol and the spinner set some of them
    // apart. Having no default label lets the compiler warn when a new phase is not handled.
    switch (phase) {
    case Phase::Paused:
        return tr("In pausa");
    case Phase::Recording:
        return tr("Registrazione in corso");
    case Phase::Preparing:
    case Phase::Stopping:
    case Phase::Transcribing:
    case Phase::GeneratingNotes:
        break;
    }
    return tr("Elaborazione…");
}

QList<LiveSourceTag> LivePaneModel::sourceTagsOf(
    bool inPersonSession, bool micOnlySession, bool micActive, bool systemActive)
{
    const QString mic = QStringLiteral("mic.fill");
    // In-person is tested first, so it decides the label when both session flags are set. Neither
    // single-source case uses systemActive, so a change in system sound leaves those tags equal
    // and refreshSourceTags() emits nothing.
    if (inPersonSession)
        return {{mic, tr("In presenza — solo microfono"), micActive}};
    if (micOnlySession)
        return {{mic, tr("Solo microfono"), micActive}};
    return {{mic, tr("Tuo audio"), micActive},
        {QStringLiteral("speaker.wave.2.fill"), tr("Interlocutore"), systemActive}};
}

std::optional<QString> LivePaneModel::meetingTitleOf(const MeetingStore &store, const QString &meetingID)
{
    if (meetingID.isEmpty())
        return std::nullopt;
    // A meeting found with an empty title returns an empty string, not nullopt, so hasMeetingTitle
    // is still true for it.
    for (const Meeting &meeting : store.meetings()) {
        if (meeting.id == meetingID)
            return meeting.title;
    }
    return std::nullopt;
}

void LivePaneModel::setRecorder(RecorderModel *recorder)
{
    if (m_recorder == recorder)
        return;
    // Drops every connection from the old recorder to this object at once, so its signals can no
    // longer refresh the pane.
    if (m_recorder)
        disconnect(m_recorder, nullptr, this, nullptr);
    m_recorder = recorder;
    if (recorder) {
        // Signals that can alter a Flags field or a text read on demand share one slot. Elapsed
        // time is connected separately below, so a tick does not rebuild the layout.
        for (auto changed : {&RecorderModel::isRecordingChanged,
                 &RecorderModel::isPausedChanged,
                 &RecorderModel::isStartingChanged,
                 &RecorderModel::isStoppingChanged,
                 &RecorderModel::isLiveSessionChanged,
                 &RecorderModel::isTranscribingChanged,
                 &RecorderModel::isGeneratingNotesChanged,
                 &RecorderModel::liveTranscriptionChanged,
                 &RecorderModel::recordingWarningChanged,
                 &RecorderModel::statusChanged,
                 &RecorderModel::notesChanged,
                 &RecorderModel::transcriptChanged,
                 &RecorderModel::liveTranscriptChanged})
            connect(recorder, changed, this, &LivePaneModel::refresh);
        connect(recorder, &RecorderModel::elapsedChanged, this, &LivePaneModel::timeTextChanged);
        connect(recorder, &RecorderModel::activeMeetingIDChanged, this, &LivePaneModel::refreshMeetingTitle);
        for (auto changed : {&RecorderModel::inPersonSessionChanged,
                 &RecorderModel::micOnlySessionChanged,
                 &RecorderModel::micActiveChanged,
                 &RecorderModel::systemActiveChanged})
            connect(recorder, changed, this, &LivePaneModel::refreshSourceTags);
    }
    Q_EMIT recorderChanged();
    // Resolved before the final refresh(), which reads whether a title exists. That refresh() is
    // still needed, since refreshMeetingTitle() calls it only when the title changed.
    refreshMeetingTitle();
    refreshSourceTags();
    refresh();
    Q_EMIT timeTextChanged();
    Q_EMIT textsChanged();
}

void LivePaneModel::setStore(MeetingStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store)
        connect(store, &MeetingStore::meetingsChanged, this, &LivePaneModel::refreshMeetingTitle);
    Q_EMIT storeChanged();
    refreshMeetingTitle();
}

void LivePaneModel::setSidebarHidden(bool hidden)
{
    if (m_sidebarHidden == hidden)
        return;
    m_sidebarHidden = hidden;
    Q_EMIT sidebarHiddenChanged();
    // The sidebar state feeds showsStop, so the layout has to be derived again.
    refresh();
}

LevelMeter *LivePaneModel::meter() const
{
    return m_recorder ? m_recorder->meter() : nullptr;
}

void LivePaneModel::refresh()
{
    Flags flags;
    flags.sidebarHidden = m_sidebarHidden;
    flags.hasMeetingTitle = m_meetingTitle.has_value();
    // Without a recorder the flags stay false, which gives the Preparing phase with the output
    // pane shown and no recording controls.
    if (RecorderModel *r = m_recorder) {
        flags.isRecording = r->isRecording();
        flags.isPaused = r->isPaused();
        flags.isStarting = r->isStarting();
        flags.isStopping = r->isStopping();
        flags.isLiveSession = r->isLiveSession();
        flags.isTranscribing = r->isTranscribing();
        flags.isGeneratingNotes = r->isGeneratingNotes();
        // A choice kept from a computer with a speech engine shows nothing live where there is none.
        flags.liveTranscription = r->liveTranscription() && r->liveTranscriptionAvailable();
        flags.hasWarning = !r->recordingWarning().isEmpty();
    }
    const Layout next = layoutOf(flags);
    // Comparing whole layouts keeps bindings quiet when a signal alters nothing visible, such as a
    // transcript update during recording.
    if (next != m_layout) {
        m_layout = next;
        Q_EMIT layoutChanged();
    }
    // The texts follow the same signals; the bindings re-read them.
    Q_EMIT textsChanged();
}

void LivePaneModel::refreshMeetingTitle()
{
    // Stays empty when either the store or the recorder is absent, which clears a title left from
    // before.
    std::optional<QString> title;
    if (m_store && m_recorder)
        title = meetingTitleOf(*m_store, m_recorder->activeMeetingID());
    if (title == m_meetingTitle)
        return;
    // Stored before refresh() runs, because refresh() takes hasMeetingTitle from this member.
    m_meetingTitle = std::move(title);
    Q_EMIT meetingTitleChanged();
    refresh();
}

void LivePaneModel::refreshSourceTags()
{
    QList<LiveSourceTag> tags;
    if (RecorderModel *r = m_recorder)
        tags = sourceTagsOf(r->inPersonSession(), r->micOnlySession(), r->micActive(), r->systemActive());
    if (tags == m_sourceTags)
        return;
    m_sourceTags = std::move(tags);
    Q_EMIT sourceTagsChanged();
}

QVariantList LivePaneModel::sourceTagValues() const
{
    QVariantList out;
    for (const LiveSourceTag &tag : m_sourceTags)
        out.append(QVariant::fromValue(tag));
    return out;
}

QString LivePaneModel::timeText() const
{
    return ClockText::clockString(m_recorder ? m_recorder->elapsed() : 0);
}

QString LivePaneModel::status() const
{
    return m_recorder ? m_recorder->status() : QString();
}

QString LivePaneModel::warning() const
{
    return m_recorder ? m_recorder->recordingWarning() : QString();
}

QString LivePaneModel::outputNotes() const
{
    return m_recorder ? m_recorder->notes() : QString();
}

QString LivePaneModel::outputTranscript() const
{
    if (!m_recorder)
        return {};
    // Follows the cached layout rather than the recorder's flag, so the choice of transcript
    // agrees with the phase last announced.
    return m_layout.outputIsLive ? m_recorder->liveTranscript() : m_recorder->transcript();
}

int LivePaneModel::notesPixelSize() const
{
    // Rounds to the nearest pixel instead of truncating: 13.5 becomes 14.
    return int(std::lround(LiveOutputPaneModel::bodySize(ThemeManager::shared().textSize())));
}

void LivePaneModel::togglePause()
{
    RecorderModel *r = m_recorder;
    // The recorder is asked directly instead of the cached layout, so a late click after capture
    // ends does nothing.
    if (!r || !r->isRecording())
        return;
    if (r->isPaused())
        r->resumeRecording();
    else
        r->pauseRecording();
}

void LivePaneModel::stop()
{
    RecorderModel *r = m_recorder;
    // toggle() would start a new recording when none runs: the stop control only ever stops.
    if (!r || !r->isRecording() || !m_layout.stopEnabled)
        return;
    r->toggle();
}
