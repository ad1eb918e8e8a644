// The page's drafts and files kept in step with the disk, the line edits that write the
// drafts first, recordings and the cancellation of a note request.

#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/base/FileIO.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/TranscriptionFailure.h"
#include "Core/store/MeetingStore.h"
#include "ui/detail/MeetingFilesWatcher.h"

namespace {

const QString s_personalFile = QStringLiteral("mynotes.md");
const QString s_aiFile = QStringLiteral("notes.md");

} // namespace

MeetingDetailViewModel::~MeetingDetailViewModel()
{
    // The drafts are written while the context that names their meeting is still there.
    m_drafts->close();
}

// ---- The files beside the page

void MeetingDetailViewModel::watchMeetingFiles()
{
    if (!meeting())
        return;
    if (!m_filesWatcher)
        m_filesWatcher = new MeetingFilesWatcher(
            *m_timers,
            [this] { reconcileFromDisk(); },
            this);
    m_filesWatcher->watch(meeting()->folder, {s_aiFile, s_personalFile, QStringLiteral("transcript.txt")});
}

void MeetingDetailViewModel::reconcileFromDisk()
{
    if (!m_appeared || !meeting())
        return;
    m_drafts->reconcileFromDisk();
    const QString transcript = readOrEmpty(QStringLiteral("transcript.txt"));
    if (transcript != m_cachedTranscript) {
        m_cachedTranscript = transcript;
        Q_EMIT transcriptChanged();
    }
    m_questions->reloadFromDisk();
    refreshDerived();
}

void MeetingDetailViewModel::refreshNoteText(const QString &file)
{
    if (m_drafts->refreshNote(file))
        refreshDerived();
}

// ---- Line edits and recordings

bool MeetingDetailViewModel::flushBeforeLineEdit(const QString &file)
{
    if (!meeting() || !m_store)
        return false;
    m_drafts->flushSaves();
    // The store edits the file on disk and the page then reads it back: unsaved edits of that
    // file would be replaced, so the edit waits until they are written.
    return !(file == s_aiFile ? m_drafts->aiDirty() : m_drafts->personalDirty());
}

bool MeetingDetailViewModel::toggleTodo(const QString &file, int line)
{
    if (!flushBeforeLineEdit(file))
        return false;
    const bool written = m_store->toggleTodoLine(*meeting(), file, line).has_value(); // the store has said why not
    refreshNoteText(file);
    return written;
}

bool MeetingDetailViewModel::setDueOnLine(const QString &file, int line, const QDateTime &date, bool hasTime)
{
    if (!flushBeforeLineEdit(file))
        return false;
    const bool written
        = m_store->setDueOnLine(*meeting(), file, line, date, hasTime).has_value(); // the store has said why not
    refreshNoteText(file);
    return written;
}

bool MeetingDetailViewModel::clearDueOnLine(const QString &file, int line)
{
    if (!flushBeforeLineEdit(file))
        return false;
    const bool written
        = m_store->setDueOnLine(*meeting(), file, line, std::nullopt, false).has_value(); // the store has said why not
    refreshNoteText(file);
    return written;
}

bool MeetingDetailViewModel::setOwnerOnLine(const QString &file, int line, const QString &owner)
{
    if (!flushBeforeLineEdit(file))
        return false;
    const bool written
        = m_store->setOwnerOnLine(*meeting(), file, line, owner.isEmpty() ? std::nullopt : std::optional(owner))
              .has_value(); // the store has said why not
    refreshNoteText(file);
    return written;
}

bool MeetingDetailViewModel::deleteTodo(const QString &file, int line)
{
    if (!flushBeforeLineEdit(file))
        return false;
    const bool written = m_store->deleteTodoLine(*meeting(), file, line).has_value(); // the store has said why not
    refreshNoteText(file);
    return written;
}

bool MeetingDetailViewModel::recordIntoMeeting()
{
    if (!meeting() || !m_recorder)
        return false;
    // The note is written from the personal notes on disk: they must be there first.
    m_drafts->flushSaves();
    if (m_drafts->personalDirty())
        return false;
    m_recorder->startRecording(*meeting());
    return true;
}

bool MeetingDetailViewModel::interruptedRecording() const
{
    if (!meeting() || m_hasAudio || !m_rawTranscript.isEmpty())
        return false;
    if (m_recorder && m_recorder->isLiveSession() && m_recorder->activeMeetingID() == meeting()->id)
        return false;
    // A transcription that failed is its own panel, not a recording a crash broke off.
    if (TranscriptionFailure::existsIn(meeting()->folder))
        return false;
    return FileIO::exists(path(QStringLiteral("system.wav"))) || FileIO::exists(path(QStringLiteral("mic.wav")));
}

bool MeetingDetailViewModel::recoverRecording()
{
    if (!interruptedRecording() || !m_recorder || recorderBusy())
        return false;
    // The personal notes typed during the call feed the note the recovery writes.
    m_drafts->flushSaves();
    (void)m_recorder->recover(meeting()->folder);
    return true;
}

// ---- This meeting's note request

bool MeetingDetailViewModel::cancelNote()
{
    return meeting() && m_recorder && m_recorder->cancelNotes(meeting()->id);
}
