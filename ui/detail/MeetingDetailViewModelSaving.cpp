// The drafts of the two note files kept in step with the disk: dirty tracking, the delayed
// save, the merge of disk changes, line edits and restores.

#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/ai/writer/NoteWriter.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/PersonalNotes.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/TranscriptionFailure.h"
#include "Core/store/LibraryWatcher.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "Core/sync/MarkdownMerge.h"
#include "ui/detail/DraftCache.h"
#include "ui/detail/MeetingFilesWatcher.h"

#include <QFuture>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

namespace {

const QString s_personalFile = QStringLiteral("mynotes.md");
const QString s_aiFile = QStringLiteral("notes.md");

std::function<void()> &mergeGate()
{
    static std::function<void()> gate;
    return gate;
}

const QString &fileOf(MeetingDetailViewModel::Note note)
{
    return note == MeetingDetailViewModel::Note::personal ? s_personalFile : s_aiFile;
}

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
    if (m_drafts)
        m_drafts->unregisterPage(this);
    if (!m_appeared || !meeting())
        return;
    flushSaves();
    // What could not be written outlives the page; the next page of the meeting takes it back.
    if (m_drafts) {
        if (m_personalDirty)
            m_drafts->keep(meeting()->id, s_personalFile, {m_personalNotes, m_persBaseline});
        if (m_aiDirty)
            m_drafts->keep(meeting()->id, s_aiFile, {m_aiNotesDraft, m_aiBaseline});
    }
}

// ---- Drafts and dirty tracking

void MeetingDetailViewModel::setPersonalNotes(const QString &text)
{
    setDraft(Note::personal, text, false);
}

void MeetingDetailViewModel::setAiNotesDraft(const QString &text)
{
    setDraft(Note::ai, text, false);
}

void MeetingDetailViewModel::setDraft(Note note, const QString &text, bool replaced)
{
    // A note whose file cannot be read takes no edits: there is nothing they could be saved over.
    if (!replaced && m_unreadable[int(note)])
        return;
    QString &draft = note == Note::personal ? m_personalNotes : m_aiNotesDraft;
    if (text != draft) {
        draft = text;
        if (note == Note::personal)
            Q_EMIT personalNotesChanged();
        else
            Q_EMIT aiNotesDraftChanged();
        if (replaced)
            Q_EMIT draftReplaced(int(note));
        if (m_tab == Tab::personal && note == Note::personal)
            Q_EMIT derivedChanged();
    }
    trackDirty(note);
}

void MeetingDetailViewModel::setBaseline(Note note, const QString &text)
{
    (note == Note::personal ? m_persBaseline : m_aiBaseline) = text;
    // The flag follows draft and baseline: a baseline that catches up with the draft (a
    // restore, a merge equal to the disk) leaves nothing to write.
    const bool dirty = (note == Note::personal ? m_personalNotes : m_aiNotesDraft) != text;
    setDirty(note, dirty);
    if (dirty && !m_saveTask && m_appeared)
        scheduleSave();
}

void MeetingDetailViewModel::trackDirty(Note note)
{
    const bool dirty = note == Note::personal ? m_personalNotes != m_persBaseline : m_aiNotesDraft != m_aiBaseline;
    setDirty(note, dirty);
    if (dirty && m_appeared)
        scheduleSave();
}

QString MeetingDetailViewModel::loadNote(Note note)
{
    const FileIO::TextRead read = meeting() ? FileIO::readText(path(fileOf(note))) : FileIO::TextRead{};
    // A missing file is an empty note; one that is there but does not read is not.
    setUnreadable(note, read.status == FileIO::ReadStatus::unreadable);
    setBaseline(note, read.text);
    setDraft(note, read.text, true);
    return read.text;
}

void MeetingDetailViewModel::setUnreadable(Note note, bool unreadable)
{
    bool &flag = m_unreadable[int(note)];
    if (flag == unreadable)
        return;
    flag = unreadable;
    Q_EMIT unreadableChanged();
    Q_EMIT aiTabChanged();
}

void MeetingDetailViewModel::setDirty(Note note, bool dirty)
{
    bool &flag = note == Note::personal ? m_personalDirty : m_aiDirty;
    if (flag == dirty)
        return;
    flag = dirty;
    Q_EMIT dirtyChanged();
}

void MeetingDetailViewModel::editorLoaded(int note, const QString &editorText)
{
    if (note != int(Note::personal) && note != int(Note::ai))
        return;
    m_editorShown[note] = editorText;
    m_editorKnown[note] = true;
}

void MeetingDetailViewModel::editorEdited(int note, const QString &editorText)
{
    if (note != int(Note::personal) && note != int(Note::ai))
        return;
    // The editor's own rewriting of what it was given is no edit of the user's.
    if (m_editorKnown[note] && editorText == m_editorShown[note])
        return;
    m_editorShown[note] = editorText;
    m_editorKnown[note] = true;
    setDraft(Note(note), editorText, false);
}

// ---- Saving

void MeetingDetailViewModel::scheduleSave()
{
    m_saveTask = m_timers->after(saveDelay, this, [this] {
        // The handle goes when this call ends, not under it.
        const std::unique_ptr<TimerSource::Pending> done = std::move(m_saveTask);
        flushSaves();
    });
}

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

bool MeetingDetailViewModel::catchUpWithDisk(Note note)
{
    const FileIO::TextRead read = FileIO::readText(path(fileOf(note)));
    const QString baseline = note == Note::personal ? m_persBaseline : m_aiBaseline;
    // Gone or unreadable: the save decides as before. Unchanged: nothing to merge.
    if (!read.ok() || read.text == baseline)
        return true;
    const QString draft = note == Note::personal ? m_personalNotes : m_aiNotesDraft;
    if (baseline.size() + draft.size() + read.text.size() > s_mergeInPlaceLimit) {
        m_merging[int(note)] = true;
        (void)mergeInBackground(this, note, baseline, draft, read.text);
        return false;
    }
    const MarkdownMerge::Result merged = MarkdownMerge::merge(baseline, draft, read.text, true);
    setBaseline(note, read.text);
    setDraft(note, merged.text, true);
    return true;
}

bool MeetingDetailViewModel::flushSaves()
{
    m_saveTask.reset();
    if (!meeting())
        return !m_personalDirty && !m_aiDirty;
    // A change made beside the page whose report has not come yet is not written over.
    for (Note note : {Note::personal, Note::ai}) {
        const bool dirty = note == Note::personal ? m_personalDirty : m_aiDirty;
        if (dirty && !m_unreadable[int(note)] && !m_merging[int(note)])
            (void)catchUpWithDisk(note);
    }
    if (m_personalDirty && !m_unreadable[int(Note::personal)] && !m_merging[int(Note::personal)]) {
        const QString text = m_personalNotes;
        if (PersonalNotes::save(text, meeting()->folder, meeting()->id)) {
            LibraryWatcher::ownWrite(path(s_personalFile));
            Q_EMIT noteWritten(s_personalFile);
            setBaseline(Note::personal, text);
        }
    }
    if (m_aiDirty && m_store && !m_unreadable[int(Note::ai)] && !m_merging[int(Note::ai)]) {
        const QString text = m_aiNotesDraft;
        (void)m_store->saveNotes(text, *meeting(), false);
        // The disk decides, not the reported result.
        const FileIO::TextRead back = FileIO::readText(path(s_aiFile));
        if (back.ok() && back.text == text) {
            LibraryWatcher::ownWrite(path(s_aiFile));
            Q_EMIT noteWritten(s_aiFile);
            setBaseline(Note::ai, text);
        }
    }
    return !m_personalDirty && !m_aiDirty;
}

void MeetingDetailViewModel::reconcileFromDisk()
{
    if (!m_appeared || !meeting())
        return;
    for (Note note : {Note::ai, Note::personal}) {
        const FileIO::TextRead read = FileIO::readText(path(fileOf(note)));
        const bool dirty = note == Note::personal ? m_personalDirty : m_aiDirty;
        // A file that cannot be read is no empty file, and one that vanished under unsaved
        // edits is no reason to drop them: both keep draft and baseline.
        if (read.status == FileIO::ReadStatus::unreadable || (read.status == FileIO::ReadStatus::missing && dirty))
            continue;
        // Readable again (or gone): an ordinary note from now on.
        setUnreadable(note, false);
        const QString &disk = read.text;
        const QString baseline = note == Note::personal ? m_persBaseline : m_aiBaseline;
        if (disk == baseline)
            continue;
        if (m_merging[int(note)]) {
            // The running merge started from an older disk text: it runs again once done.
            m_reconcileAgain = true;
            continue;
        }
        if (dirty) {
            const QString draft = note == Note::personal ? m_personalNotes : m_aiNotesDraft;
            if (baseline.size() + draft.size() + disk.size() > s_mergeInPlaceLimit) {
                m_merging[int(note)] = true;
                (void)mergeInBackground(this, note, baseline, draft, disk);
                continue;
            }
            const MarkdownMerge::Result merged = MarkdownMerge::merge(baseline, draft, disk, true);
            setBaseline(note, disk);
            setDraft(note, merged.text, true);
        } else {
            setBaseline(note, disk);
            setDraft(note, disk, true);
        }
    }
    const QString transcript = readOrEmpty(QStringLiteral("transcript.txt"));
    if (transcript != m_cachedTranscript) {
        m_cachedTranscript = transcript;
        Q_EMIT transcriptChanged();
    }
    m_questions->reloadFromDisk();
    refreshDerived();
}

void MeetingDetailViewModel::setMergeGateForTests(std::function<void()> gate)
{
    mergeGate() = std::move(gate);
}

QCoro::Task<> MeetingDetailViewModel::mergeInBackground(
    QPointer<MeetingDetailViewModel> page, Note note, QString base, QString mine, QString disk)
{
    QString theirs = disk;
    for (;;) {
        QFuture<MarkdownMerge::Result> running = QtConcurrent::run([base, mine, theirs, gate = mergeGate()] {
            if (gate)
                gate();
            return MarkdownMerge::merge(base, mine, theirs, true);
        });
        const MarkdownMerge::Result merged = co_await running;
        // A page closed meanwhile kept its draft over the old baseline: the next page merges it.
        if (!page)
            co_return;
        const QString &now = note == Note::personal ? page->m_personalNotes : page->m_aiNotesDraft;
        if (now == mine) {
            page->m_merging[int(note)] = false;
            page->setBaseline(note, disk);
            page->setDraft(note, merged.text, true);
            break;
        }
        // Typing went on during the merge: those edits go on top of its result.
        base = mine;
        mine = now;
        theirs = merged.text;
    }
    Q_EMIT page->mergeFinished();
    if (page && page->m_reconcileAgain && !page->mergePending()) {
        page->m_reconcileAgain = false;
        page->reconcileFromDisk();
    }
}

void MeetingDetailViewModel::refreshNoteText(const QString &file)
{
    if (!meeting())
        return;
    const Note note = file == s_aiFile ? Note::ai : Note::personal;
    if (m_merging[int(note)]) {
        m_reconcileAgain = true;
        return;
    }
    const FileIO::TextRead read = FileIO::readText(path(fileOf(note)));
    if (read.status == FileIO::ReadStatus::unreadable)
        return;
    setUnreadable(note, false);
    setBaseline(note, read.text);
    setDraft(note, read.text, true);
    refreshDerived();
}

void MeetingDetailViewModel::restoreCachedDrafts()
{
    if (!meeting() || !m_drafts)
        return;
    for (Note note : {Note::personal, Note::ai}) {
        // Over a file that cannot be read the draft could never be saved: it stays kept (and
        // becomes an emergency copy at quit).
        if (m_unreadable[int(note)])
            continue;
        const std::optional<DraftCache::Entry> kept = m_drafts->take(meeting()->id, fileOf(note));
        if (!kept)
            continue;
        const QString disk = note == Note::personal ? m_persBaseline : m_aiBaseline;
        // The file may have moved on since: the kept edits are merged into what it holds now.
        const QString draft
            = disk == kept->baseline ? kept->draft : MarkdownMerge::merge(kept->baseline, kept->draft, disk, true).text;
        setDraft(note, draft, true);
    }
}

void MeetingDetailViewModel::restoreVersion(const QString &text)
{
    if (!meeting() || !m_store)
        return;
    const Note note = historyFile() == s_personalFile ? Note::personal : Note::ai;
    // The store would refuse to write over a file it cannot read; the draft stays as it is.
    if (m_unreadable[int(note)])
        return;
    // Unsaved edits become a version of their own before the restore replaces them; when they
    // cannot be written the restore is refused and they stay.
    flushSaves();
    if (note == Note::personal ? m_personalDirty : m_aiDirty)
        return;
    if (note == Note::ai) {
        (void)m_store->saveNotes(text, *meeting(), true);
        setDraft(Note::ai, text, true);
        const FileIO::TextRead back = FileIO::readText(path(s_aiFile));
        if (back.ok() && back.text == text)
            setBaseline(Note::ai, text);
    } else {
        NoteHistory::snapshotBeforeWriting(path(s_personalFile), meeting()->id, NoteHistory::Reason::edit, true);
        const bool ok = PersonalNotes::save(text, meeting()->folder, meeting()->id);
        setDraft(Note::personal, text, true);
        if (ok)
            setBaseline(Note::personal, text);
    }
    m_store->reload();
}

// ---- Line edits, recordings and regeneration

bool MeetingDetailViewModel::flushBeforeLineEdit(const QString &file)
{
    if (!meeting() || !m_store)
        return false;
    flushSaves();
    // The store edits the file on disk and the page then reads it back: unsaved edits of that
    // file would be replaced, so the edit waits until they are written.
    return !(file == s_aiFile ? m_aiDirty : m_personalDirty);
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
    if (m_personalDirty)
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
        m_personalNotes,
        m_store->templateID(*meeting()),
        m_detailLevel);
    return true;
}

bool MeetingDetailViewModel::aiNoteEditedSinceGenerated() const
{
    if (!meeting())
        return false;
    if (m_aiDirty)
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

// ---- The application going inactive or quitting

void MeetingDetailViewModel::onApplicationState()
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        flushSaves();
}

void MeetingDetailViewModel::applicationQuitting()
{
    if (!m_appeared || !meeting() || flushSaves())
        return;
    // The last chance: what cannot reach its file goes where the user is told to find it.
    if (m_drafts) {
        if (m_personalDirty)
            (void)m_drafts->writeEmergencyCopy(meeting()->id, s_personalFile, m_personalNotes);
        if (m_aiDirty)
            (void)m_drafts->writeEmergencyCopy(meeting()->id, s_aiFile, m_aiNotesDraft);
    }
    // Copied: nothing more to keep when the page goes.
    setBaseline(Note::personal, m_personalNotes);
    setBaseline(Note::ai, m_aiNotesDraft);
}
