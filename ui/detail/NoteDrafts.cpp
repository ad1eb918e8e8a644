#include "ui/detail/NoteDrafts.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/PersonalNotes.h"
#include "Core/store/LibraryWatcher.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/MarkdownMerge.h"
#include "ui/detail/DraftCache.h"
#include "ui/detail/MeetingPageContext.h"

#include <QFuture>
#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

#include <QCoro/QCoroFuture>

namespace {

const QString s_personalFile = QStringLiteral("mynotes.md");
const QString s_aiFile = QStringLiteral("notes.md");

std::function<void()> &mergeGate()
{
    static std::function<void()> gate;
    return gate;
}

const QString &fileOf(NoteDrafts::Note note)
{
    return note == NoteDrafts::Note::personal ? s_personalFile : s_aiFile;
}

} // namespace

NoteDrafts::NoteDrafts(
    const MeetingPageContext &context, MeetingStore *store, DraftCache *cache, TimerSource &timers, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_store(store)
    , m_cache(cache)
    , m_timers(timers)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &NoteDrafts::onApplicationState);
        connect(app, &QCoreApplication::aboutToQuit, this, &NoteDrafts::applicationQuitting);
    }
    if (m_cache)
        m_cache->registerDrafts(this);
}

NoteDrafts::~NoteDrafts()
{
    close();
    if (m_cache)
        m_cache->unregisterDrafts(this);
}

void NoteDrafts::close()
{
    // Closed once: a page closes its drafts before its context goes.
    if (!std::exchange(m_open, false))
        return;
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!meeting)
        return;
    flushSaves();
    // What could not be written outlives the page; the next page of the meeting takes it back.
    if (m_cache) {
        if (m_personalDirty)
            m_cache->keep(meeting->id, s_personalFile, {m_personalNotes, m_persBaseline});
        if (m_aiDirty)
            m_cache->keep(meeting->id, s_aiFile, {m_aiNotesDraft, m_aiBaseline});
    }
}

bool NoteDrafts::blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

bool NoteDrafts::previewEmpty(const QString &text)
{
    return std::ranges::all_of(text, [](QChar c) { return c == u' ' || c == u'\t'; });
}

QString NoteDrafts::meetingID() const
{
    return m_context.meetingID();
}

QString NoteDrafts::path(const QString &file) const
{
    return m_context.meeting() ? m_context.folder() + u'/' + file : QString();
}

// ---- Drafts and dirty tracking

void NoteDrafts::setPersonalNotes(const QString &text)
{
    setDraft(Note::personal, text, false);
}

void NoteDrafts::setAiNotesDraft(const QString &text)
{
    setDraft(Note::ai, text, false);
}

void NoteDrafts::setDraft(Note note, const QString &text, bool replaced)
{
    // A note whose file cannot be read takes no edits: there is nothing they could be saved over.
    if (!replaced && m_unreadable[int(note)])
        return;
    QString &current = draft(note);
    if (text != current) {
        current = text;
        if (note == Note::personal)
            Q_EMIT personalNotesChanged();
        else
            Q_EMIT aiNotesDraftChanged();
        if (replaced)
            Q_EMIT draftReplaced(int(note));
    }
    trackDirty(note);
}

void NoteDrafts::setBaseline(Note note, const QString &text)
{
    (note == Note::personal ? m_persBaseline : m_aiBaseline) = text;
    // The flag follows draft and baseline: a baseline that catches up with the draft (a
    // restore, a merge equal to the disk) leaves nothing to write.
    const bool changed = draft(note) != text;
    setDirty(note, changed);
    if (changed && !m_saveTask && m_open)
        scheduleSave();
}

void NoteDrafts::trackDirty(Note note)
{
    const bool changed = draft(note) != baseline(note);
    setDirty(note, changed);
    if (changed && m_open)
        scheduleSave();
}

void NoteDrafts::setDirty(Note note, bool dirty)
{
    bool &flag = note == Note::personal ? m_personalDirty : m_aiDirty;
    if (flag == dirty)
        return;
    flag = dirty;
    Q_EMIT dirtyChanged();
}

void NoteDrafts::setPersonalPreview(bool on)
{
    if (on == m_personalPreview)
        return;
    m_personalPreview = on;
    Q_EMIT personalPreviewChanged();
}

void NoteDrafts::setAiPreview(bool on)
{
    if (on == m_aiPreview)
        return;
    m_aiPreview = on;
    Q_EMIT aiPreviewChanged();
}

void NoteDrafts::setShowHistory(bool on)
{
    if (on == m_showHistory)
        return;
    m_showHistory = on;
    Q_EMIT showHistoryChanged();
}

QString NoteDrafts::historyFile() const
{
    return fileOf(m_inView);
}

QString NoteDrafts::historyCurrentText() const
{
    return m_inView == Note::personal ? m_personalNotes : m_aiNotesDraft;
}

// ---- Loading

QString NoteDrafts::loadNote(Note note)
{
    const FileIO::TextRead read = m_context.meeting() ? FileIO::readText(path(fileOf(note))) : FileIO::TextRead{};
    // A missing file is an empty note; one that is there but does not read is not.
    setUnreadable(note, read.status == FileIO::ReadStatus::unreadable);
    setBaseline(note, read.text);
    setDraft(note, read.text, true);
    return read.text;
}

void NoteDrafts::setUnreadable(Note note, bool unreadable)
{
    bool &flag = m_unreadable[int(note)];
    if (flag == unreadable)
        return;
    flag = unreadable;
    Q_EMIT unreadableChanged();
}

void NoteDrafts::load()
{
    // Drafts and baselines start equal: nothing to write while they are read in.
    m_open = false;
    const QString ai = loadNote(Note::ai);
    const QString mine = loadNote(Note::personal);
    if (m_context.meeting())
        PersonalNotes::seedSyncedMarker(m_context.folder(), ai, mine);
    setPersonalPreview(!TextKit::trimWhitespaceAndNewlines(mine).isEmpty());
}

void NoteDrafts::open()
{
    m_open = true;
    restoreCachedDrafts();
}

void NoteDrafts::restoreCachedDrafts()
{
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!meeting || !m_cache)
        return;
    for (Note note : {Note::personal, Note::ai}) {
        // Over a file that cannot be read the draft could never be saved: it stays kept (and
        // becomes an emergency copy at quit).
        if (m_unreadable[int(note)])
            continue;
        const std::optional<DraftCache::Entry> kept = m_cache->take(meeting->id, fileOf(note));
        if (!kept)
            continue;
        const QString &disk = baseline(note);
        // The file may have moved on since: the kept edits are merged into what it holds now.
        const QString merged
            = disk == kept->baseline ? kept->draft : MarkdownMerge::merge(kept->baseline, kept->draft, disk, true).text;
        setDraft(note, merged, true);
    }
}

// ---- Editors: the stand-in editors push text here only when the user edited it

void NoteDrafts::editorLoaded(int note, const QString &editorText)
{
    if (note != int(Note::personal) && note != int(Note::ai))
        return;
    m_editorShown[note] = editorText;
    m_editorKnown[note] = true;
}

void NoteDrafts::editorEdited(int note, const QString &editorText)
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

void NoteDrafts::scheduleSave()
{
    m_saveTask = m_timers.after(saveDelay, this, [this] {
        // The handle goes when this call ends, not under it.
        const std::unique_ptr<TimerSource::Pending> done = std::move(m_saveTask);
        flushSaves();
    });
}

bool NoteDrafts::catchUpWithDisk(Note note)
{
    const FileIO::TextRead read = FileIO::readText(path(fileOf(note)));
    const QString base = baseline(note);
    // Gone or unreadable: the save decides as before. Unchanged: nothing to merge.
    if (!read.ok() || read.text == base)
        return true;
    const QString mine = draft(note);
    if (base.size() + mine.size() + read.text.size() > s_mergeInPlaceLimit) {
        m_merging[int(note)] = true;
        (void)mergeInBackground(this, note, base, mine, read.text);
        return false;
    }
    const MarkdownMerge::Result merged = MarkdownMerge::merge(base, mine, read.text, true);
    setBaseline(note, read.text);
    setDraft(note, merged.text, true);
    return true;
}

bool NoteDrafts::flushSaves()
{
    m_saveTask.reset();
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!meeting)
        return !m_personalDirty && !m_aiDirty;
    // A change made beside the page whose report has not come yet is not written over.
    for (Note note : {Note::personal, Note::ai}) {
        if (dirty(note) && !m_unreadable[int(note)] && !m_merging[int(note)])
            (void)catchUpWithDisk(note);
    }
    if (m_personalDirty && !m_unreadable[int(Note::personal)] && !m_merging[int(Note::personal)]) {
        const QString text = m_personalNotes;
        if (PersonalNotes::save(text, meeting->folder, meeting->id)) {
            LibraryWatcher::ownWrite(path(s_personalFile));
            Q_EMIT noteWritten(s_personalFile);
            setBaseline(Note::personal, text);
        }
    }
    if (m_aiDirty && m_store && !m_unreadable[int(Note::ai)] && !m_merging[int(Note::ai)]) {
        const QString text = m_aiNotesDraft;
        if (m_store->saveNotes(text, *meeting, false))
            wroteAiNote(text);
    }
    return !m_personalDirty && !m_aiDirty;
}

void NoteDrafts::wroteAiNote(const QString &text)
{
    // What was written is the base of the next merge, even when another editor has replaced the
    // file a moment later: taking that file as the base would make its change look like ours.
    setBaseline(Note::ai, text);
    Q_EMIT noteWritten(s_aiFile);
    // Only a file still as written is ours for the watcher; a newer one is news to take in.
    const FileIO::TextRead back = FileIO::readText(path(s_aiFile));
    if (back.ok() && back.text == text)
        LibraryWatcher::ownWrite(path(s_aiFile));
}

void NoteDrafts::reconcileFromDisk()
{
    if (!m_open || !m_context.meeting())
        return;
    for (Note note : {Note::ai, Note::personal}) {
        const FileIO::TextRead read = FileIO::readText(path(fileOf(note)));
        // A file that cannot be read is no empty file, and one that vanished under unsaved
        // edits is no reason to drop them: both keep draft and baseline.
        if (read.status == FileIO::ReadStatus::unreadable
            || (read.status == FileIO::ReadStatus::missing && dirty(note)))
            continue;
        // Readable again (or gone): an ordinary note from now on.
        setUnreadable(note, false);
        const QString &disk = read.text;
        const QString base = baseline(note);
        if (disk == base)
            continue;
        if (m_merging[int(note)]) {
            // The running merge started from an older disk text: it runs again once done.
            m_reconcileAgain = true;
            continue;
        }
        if (dirty(note)) {
            const QString mine = draft(note);
            if (base.size() + mine.size() + disk.size() > s_mergeInPlaceLimit) {
                m_merging[int(note)] = true;
                (void)mergeInBackground(this, note, base, mine, disk);
                continue;
            }
            const MarkdownMerge::Result merged = MarkdownMerge::merge(base, mine, disk, true);
            setBaseline(note, disk);
            setDraft(note, merged.text, true);
        } else {
            setBaseline(note, disk);
            setDraft(note, disk, true);
        }
    }
}

void NoteDrafts::setMergeGateForTests(std::function<void()> gate)
{
    mergeGate() = std::move(gate);
}

QCoro::Task<> NoteDrafts::mergeInBackground(
    QPointer<NoteDrafts> drafts, Note note, QString base, QString mine, QString disk)
{
    QString theirs = disk;
    for (;;) {
        QFuture<MarkdownMerge::Result> running = QtConcurrent::run([base, mine, theirs, gate = mergeGate()] {
            if (gate)
                gate();
            return MarkdownMerge::merge(base, mine, theirs, true);
        });
        const MarkdownMerge::Result merged = co_await running;
        // Drafts gone meanwhile kept theirs over the old baseline: the next page merges it.
        if (!drafts)
            co_return;
        const QString &now = drafts->draft(note);
        if (now == mine) {
            drafts->m_merging[int(note)] = false;
            drafts->setBaseline(note, disk);
            drafts->setDraft(note, merged.text, true);
            break;
        }
        // Typing went on during the merge: those edits go on top of its result.
        base = mine;
        mine = now;
        theirs = merged.text;
    }
    Q_EMIT drafts->mergeFinished();
    if (drafts && drafts->m_reconcileAgain && !drafts->mergePending()) {
        drafts->m_reconcileAgain = false;
        Q_EMIT drafts->diskChangedDuringMerge();
    }
}

bool NoteDrafts::refreshNote(const QString &file)
{
    if (!m_context.meeting())
        return false;
    const Note note = file == s_aiFile ? Note::ai : Note::personal;
    if (m_merging[int(note)]) {
        m_reconcileAgain = true;
        return false;
    }
    const FileIO::TextRead read = FileIO::readText(path(fileOf(note)));
    if (read.status == FileIO::ReadStatus::unreadable)
        return false;
    setUnreadable(note, false);
    setBaseline(note, read.text);
    setDraft(note, read.text, true);
    return true;
}

void NoteDrafts::restoreVersion(const QString &text)
{
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!meeting || !m_store)
        return;
    const Note note = m_inView;
    // The store would refuse to write over a file it cannot read; the draft stays as it is.
    if (m_unreadable[int(note)])
        return;
    // Unsaved edits become a version of their own before the restore replaces them; when they
    // cannot be written the restore is refused and they stay.
    flushSaves();
    if (dirty(note))
        return;
    if (note == Note::ai) {
        const bool written = m_store->saveNotes(text, *meeting, true).has_value();
        setDraft(Note::ai, text, true);
        if (written)
            setBaseline(Note::ai, text);
    } else {
        NoteHistory::snapshotBeforeWriting(path(s_personalFile), meeting->id, NoteHistory::Reason::edit, true);
        const bool ok = PersonalNotes::save(text, meeting->folder, meeting->id);
        setDraft(Note::personal, text, true);
        if (ok)
            setBaseline(Note::personal, text);
    }
    m_store->reload();
}

bool NoteDrafts::appendToPersonalNotes(const QString &text)
{
    const std::optional<Meeting> &meeting = m_context.meeting();
    // Over a file that cannot be read nothing is written (nor appended to the draft).
    if (!meeting || m_unreadable[int(Note::personal)])
        return false;
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(m_personalNotes);
    const QString joined = trimmed.isEmpty() ? text : trimmed + u"\n\n---\n\n" + text;
    setDraft(Note::personal, joined, true);
    if (!PersonalNotes::save(joined, meeting->folder, meeting->id))
        return false; // dirty: the next flush or autosave writes it again
    Q_EMIT noteWritten(s_personalFile);
    setBaseline(Note::personal, joined);
    return true;
}

// ---- The application going inactive or quitting

void NoteDrafts::onApplicationState()
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        flushSaves();
}

void NoteDrafts::applicationQuitting()
{
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!m_open || !meeting || flushSaves())
        return;
    // The last chance: what cannot reach its file goes where the user is told to find it.
    if (m_cache) {
        if (m_personalDirty)
            (void)m_cache->writeEmergencyCopy(meeting->id, s_personalFile, m_personalNotes);
        if (m_aiDirty)
            (void)m_cache->writeEmergencyCopy(meeting->id, s_aiFile, m_aiNotesDraft);
    }
    // Copied: nothing more to keep when the page goes.
    setBaseline(Note::personal, m_personalNotes);
    setBaseline(Note::ai, m_aiNotesDraft);
}
