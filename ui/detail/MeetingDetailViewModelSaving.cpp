// The page's drafts and files kept in step with the disk, the line edits that write the
// drafts first, recordings and regeneration.

#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/ai/writer/NoteWriter.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHistory.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/TranscriptionFailure.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "ui/detail/MeetingFilesWatcher.h"

#include <utility>

#include <QCoro/QCoroTask>

namespace {

const QString s_personalFile = QStringLiteral("mynotes.md");
const QString s_aiFile = QStringLiteral("notes.md");

QCoro::Task<> regenerateInBackground(QPointer<MeetingDetailViewModel> page,
    QPointer<RecorderModel> recorder,
    QPointer<MeetingStore> store,
    QString transcript,
    QString folder,
    QString personalNotes,
    QString templateID,
    SummaryDetail detail)
{
    QCoro::Task<> writing = recorder->regenerateNotes(transcript, folder, personalNotes, templateID, detail);
    co_await writing;
    // The new note's decisions count at once, as after a recording: the reload rebuilds only
    // the actions.
    if (store) {
        store->reload();
        store->reloadDecisions();
    }
    if (page)
        page->refreshNoteText(s_aiFile);
}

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

// ---- Line edits, recordings and regeneration

bool MeetingDetailViewModel::flushBeforeLineEdit(const QString &file)
{
    if (!meeting() || !m_store)
        return false;
    flushSaves();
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
    flushSaves();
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
    flushSaves();
    (void)m_recorder->recover(meeting()->folder);
    return true;
}

bool MeetingDetailViewModel::regenerate(const QString &transcript)
{
    if (!meeting() || !m_recorder || !m_store)
        return false;
    // Both drafts on disk first: the personal notes feed the new note, and the AI draft
    // becomes the version the regeneration keeps in the history.
    if (!flushSaves())
        return false;
    (void)regenerateInBackground(this,
        m_recorder,
        m_store,
        transcript,
        meeting()->folder,
        m_drafts->personalNotes(),
        m_store->templateID(*meeting()),
        m_detailLevel);
    return true;
}

bool MeetingDetailViewModel::aiNoteEditedSinceGenerated() const
{
    if (!meeting())
        return false;
    if (m_drafts->aiDirty())
        return true;
    const FileIO::TextRead read = FileIO::readText(path(s_aiFile));
    if (!read.ok() || TextKit::isBlank(read.text))
        return false;
    // The writer keeps the hash of what it wrote; any change since (a tick, a date) is an edit.
    const QJsonValue written = MetaFile::read(meeting()->folder).value(NoteWriter::aiNoteHashKey);
    if (written.isString())
        return MeetingStore::contentHash(read.text) != written.toString();
    // A note written before the hash was kept: the AI keeps the text it replaces as a version
    // of its own, so a later version is one an edit (or another computer) kept before writing.
    const QList<NoteHistory::Version> versions = NoteHistory::versions(meeting()->id, s_aiFile);
    return !versions.isEmpty() && versions.first().reason != NoteHistory::Reason::ai;
}

bool MeetingDetailViewModel::requestRegenerate(const QString &transcript)
{
    if (!meeting() || !m_recorder || !m_store)
        return false;
    if (!aiNoteEditedSinceGenerated())
        return regenerate(transcript);
    if (!m_pendingRegenerate) {
        m_pendingRegenerate = transcript;
        Q_EMIT confirmRegenerateChanged();
    } else {
        m_pendingRegenerate = transcript;
    }
    return false;
}

bool MeetingDetailViewModel::confirmRegeneration()
{
    if (!m_pendingRegenerate)
        return false;
    const QString transcript = *std::exchange(m_pendingRegenerate, std::nullopt);
    Q_EMIT confirmRegenerateChanged();
    return regenerate(transcript);
}

void MeetingDetailViewModel::cancelRegeneration()
{
    if (!m_pendingRegenerate)
        return;
    m_pendingRegenerate.reset();
    Q_EMIT confirmRegenerateChanged();
}

// ---- This meeting's note request

QString MeetingDetailViewModel::noteFailureText() const
{
    if (!meeting() || !m_recorder)
        return {};
    const std::optional<RecorderModel::NoteFailure> failure = m_recorder->noteFailure(meeting()->id);
    return failure ? failure->message : QString();
}

int MeetingDetailViewModel::noteFailureRemedy() const
{
    if (!meeting() || !m_recorder)
        return 0;
    const std::optional<RecorderModel::NoteFailure> failure = m_recorder->noteFailure(meeting()->id);
    return failure ? int(failure->remedy) : 0;
}

bool MeetingDetailViewModel::retryNote()
{
    if (!meeting() || !m_recorder || generatingNotes())
        return false;
    return regenerateShown();
}

bool MeetingDetailViewModel::cancelNote()
{
    return meeting() && m_recorder && m_recorder->cancelNotes(meeting()->id);
}

void MeetingDetailViewModel::dismissNoteFailure()
{
    if (meeting() && m_recorder)
        m_recorder->dismissNoteFailure(meeting()->id);
}
