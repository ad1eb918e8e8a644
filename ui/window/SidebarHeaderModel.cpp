/*
 * Derives the header's labels, symbols and enabled states from the current window's recorder, and
 * turns its buttons into calls on the recorder, the routing and the sheets. setView() follows the
 * window, attachRecorder() follows whichever recorder that window holds, and both end in change
 * signals that make QML read the properties again.
 */
#include "ui/window/SidebarHeaderModel.h"

#include "Core/recorder/RecorderModel.h"
#include "ui/window/ContentViewModel.h"

#include <cmath>

SidebarHeaderModel::SidebarHeaderModel(QObject *parent)
    : QObject(parent)
{
}

void SidebarHeaderModel::setView(ContentViewModel *view)
{
    if (m_view == view)
        return;
    // Without this the old window's recorderChanged would still reach attachRecorder().
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (m_view)
        connect(m_view, &ContentViewModel::recorderChanged, this, &SidebarHeaderModel::attachRecorder);
    // Connecting reports nothing by itself, so the recorder the window already holds is picked up
    // here.
    attachRecorder();
    Q_EMIT viewChanged();
}

void SidebarHeaderModel::attachRecorder()
{
    RecorderModel *recorder = m_view ? m_view->recorder() : nullptr;
    if (m_recorder != recorder) {
        if (m_recorder)
            disconnect(m_recorder, nullptr, this, nullptr);
        m_recorder = recorder;
        if (m_recorder) {
            // Five signals feed one stateChanged, so each elapsed tick also has QML read the other
            // bound properties again.
            for (const auto signal : {&RecorderModel::isRecordingChanged,
                     &RecorderModel::isLiveSessionChanged,
                     &RecorderModel::isTranscribingChanged,
                     &RecorderModel::isGeneratingNotesChanged,
                     &RecorderModel::elapsedChanged})
                connect(m_recorder, signal, this, &SidebarHeaderModel::stateChanged);
        }
    }
    Q_EMIT stateChanged();
}

SidebarHeaderModel::State SidebarHeaderModel::state() const
{
    // All false and zero: the pill is hidden, both buttons are enabled and the time reads 00:00.
    if (!m_recorder)
        return {};
    return {m_recorder->isRecording(),
        m_recorder->isLiveSession(),
        m_recorder->isTranscribing(),
        m_recorder->isGeneratingNotes(),
        m_recorder->elapsed()};
}

QString SidebarHeaderModel::recordLabel() const
{
    return recording() ? tr("Ferma e trascrivi") : tr("Nuova registrazione");
}

QString SidebarHeaderModel::recordSymbol() const
{
    return recording() ? QStringLiteral("stop.fill") : QStringLiteral("record.circle");
}

// A note being written holds up neither: it is its own request, cancelled from its page.
bool SidebarHeaderModel::recordEnabled() const
{
    // A live session does not disable the button, since the same button stops the recording.
    const State now = state();
    return !now.transcribing;
}

bool SidebarHeaderModel::newNoteEnabled() const
{
    const State now = state();
    return !now.liveSession && !now.transcribing;
}

QString SidebarHeaderModel::pillStatus(const State &state)
{
    // Several flags may be set at once, so the order decides: recording with transcribing reads
    // "Registrazione in corso". phaseSymbol() and phaseTint() test in the same order; changing one
    // alone would pair one phase's text with another's symbol.
    if (state.recording)
        return tr("Registrazione in corso");
    if (state.transcribing)
        return tr("Trascrizione…");
    if (state.generatingNotes)
        return tr("Riassunto…");
    return tr("Elaborazione…");
}

QString SidebarHeaderModel::phaseSymbol(const State &state)
{
    if (state.recording)
        return QStringLiteral("record.circle.fill");
    if (state.transcribing)
        return QStringLiteral("waveform");
    if (state.generatingNotes)
        return QStringLiteral("sparkles");
    return {};
}

SidebarHeaderModel::Tint SidebarHeaderModel::phaseTint(const State &state)
{
    if (state.recording)
        return Tint::red;
    if (state.transcribing)
        return Tint::secondary;
    if (state.generatingNotes)
        return Tint::accent;
    return Tint::none;
}

QString SidebarHeaderModel::phaseTintName() const
{
    switch (phaseTint()) {
    case Tint::red:
        return QStringLiteral("red");
    case Tint::secondary:
        return QStringLiteral("secondary");
    case Tint::accent:
        return QStringLiteral("accent");
    case Tint::none:
        break;
    }
    return {};
}

QString SidebarHeaderModel::timeString(double seconds)
{
    // Truncated, never negative: a clock that has not started reads 00:00.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::trunc(seconds)) : 0;
    // Two digits is a minimum width: 65.9 s gives "01:05", 6000 s gives "100:00".
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

void SidebarHeaderModel::toggleRecording()
{
    if (m_recorder)
        m_recorder->toggle();
}

void SidebarHeaderModel::openLiveMeeting()
{
    if (!m_view)
        return;
    // No recorder and a recorder with no active meeting both give an empty id, which leads home.
    const QString id = m_recorder ? m_recorder->activeMeetingID() : QString();
    if (id.isEmpty())
        m_view->routing()->goHome();
    else
        m_view->routing()->openMeeting(id);
}

void SidebarHeaderModel::newNote()
{
    if (!m_view)
        return;
    // Emptied before the sheet is shown, so it does not open with what was typed last time.
    m_view->sheets()->setNewNoteTitle(QString());
    m_view->sheets()->setNewNoteFolder(QString());
    m_view->sheets()->setShowNewNote(true);
}

void SidebarHeaderModel::newProject()
{
    if (!m_view)
        return;
    m_view->sheets()->setNewFolderName(QString());
    m_view->sheets()->setShowNewFolder(true);
}

void SidebarHeaderModel::startSelecting()
{
    if (!m_view)
        return;
    m_view->setSelecting(true);
    // Ticks left from an earlier selection are dropped, so this one starts with nothing chosen.
    m_view->setSelectedIDs({});
}
