#pragma once

#include "Core/audio/speech/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class DraftCache;
class MeetingPageContext;
class MeetingStore;

// The two note drafts of a meeting page, "mynotes.md" and "notes.md", kept in step with their
// files: autosave 0.7 s after the last change, disk changes merged into unsaved edits, restore
// of an earlier version, and what could not be written kept in the draft cache. A note file
// that is there but cannot be read (not UTF-8, not a regular file, over the size cap) is shown
// empty and read-only, and never written, so no save replaces it.
class NoteDrafts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting page holds its drafts")
    Q_PROPERTY(QString personalNotes READ personalNotes WRITE setPersonalNotes NOTIFY personalNotesChanged)
    Q_PROPERTY(QString aiNotesDraft READ aiNotesDraft WRITE setAiNotesDraft NOTIFY aiNotesDraftChanged)
    Q_PROPERTY(bool personalDirty READ personalDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool aiDirty READ aiDirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool personalPreview READ personalPreview WRITE setPersonalPreview NOTIFY personalPreviewChanged)
    Q_PROPERTY(bool aiPreview READ aiPreview WRITE setAiPreview NOTIFY aiPreviewChanged)
    Q_PROPERTY(bool personalBlank READ personalBlank NOTIFY personalNotesChanged)
    Q_PROPERTY(bool personalPreviewEmpty READ personalPreviewEmpty NOTIFY personalNotesChanged)
    Q_PROPERTY(bool personalUnreadable READ personalUnreadable NOTIFY unreadableChanged)
    Q_PROPERTY(bool aiUnreadable READ aiUnreadable NOTIFY unreadableChanged)
    // The history sheet of the note in view.
    Q_PROPERTY(bool showHistory READ showHistory WRITE setShowHistory NOTIFY showHistoryChanged)
    Q_PROPERTY(QString historyFile READ historyFile NOTIFY showHistoryChanged)

public:
    // The two drafts, as the editors name them.
    enum class Note { personal = 0, ai = 1 };
    Q_ENUM(Note)

    static constexpr std::chrono::milliseconds saveDelay{700};

    // `cache` keeps what could not be written when the drafts go; null: nothing is kept.
    NoteDrafts(const MeetingPageContext &context,
        MeetingStore *store,
        DraftCache *cache,
        TimerSource &timers,
        QObject *parent = nullptr);
    ~NoteDrafts() override;

    // The text trimmed of white space and line breaks is empty.
    [[nodiscard]] static bool blank(const QString &text);
    // The text trimmed of spaces and tabs only is empty: line breaks alone are a note.
    [[nodiscard]] static bool previewEmpty(const QString &text);

    QString meetingID() const;
    QString personalNotes() const { return m_personalNotes; }
    void setPersonalNotes(const QString &text);
    QString aiNotesDraft() const { return m_aiNotesDraft; }
    void setAiNotesDraft(const QString &text);
    QString persBaseline() const { return m_persBaseline; }
    QString aiBaseline() const { return m_aiBaseline; }
    bool personalDirty() const { return m_personalDirty; }
    bool aiDirty() const { return m_aiDirty; }
    bool personalPreview() const { return m_personalPreview; }
    void setPersonalPreview(bool on);
    bool aiPreview() const { return m_aiPreview; }
    void setAiPreview(bool on);
    bool personalBlank() const { return blank(m_personalNotes); }
    bool personalPreviewEmpty() const { return previewEmpty(m_personalNotes); }
    bool personalUnreadable() const { return m_unreadable[int(Note::personal)]; }
    bool aiUnreadable() const { return m_unreadable[int(Note::ai)]; }

    bool showHistory() const { return m_showHistory; }
    void setShowHistory(bool on);
    // The note the page shows, whose versions the history sheet lists.
    void setNoteInView(Note note) { m_inView = note; }
    // The file the history sheet shows: "mynotes.md" on the personal tab, else "notes.md".
    QString historyFile() const;
    Q_INVOKABLE [[nodiscard]] QString historyCurrentText() const;

    // Drafts and baselines from the files, nothing written meanwhile; returns after both are read.
    void load();
    // From now on edits are saved; drafts the meeting's last page could not write come back
    // over what the disk holds.
    void open();
    // The drafts written, and what could not be written kept in the cache for the meeting's
    // next page; nothing is saved after. Drafts that go close first.
    void close();

    // What the editor holds after the page last put the draft into it: a text that equals it
    // is no edit (the editor's own normalising of no-break spaces, U+2028 and CRLF).
    Q_INVOKABLE void editorLoaded(int note, const QString &editorText);
    Q_INVOKABLE void editorEdited(int note, const QString &editorText);

    void scheduleSave();
    // Writes every dirty draft now; true when nothing is left unsaved.
    Q_INVOKABLE bool flushSaves();
    // Takes in what the disk holds now, merged into the drafts that have unsaved edits.
    void reconcileFromDisk();
    // The draft of that file read again; false when nothing was read (no meeting, a merge of
    // it under way, a file that cannot be read).
    bool refreshNote(const QString &file);
    // Writes a version chosen in the history sheet into the file it shows.
    Q_INVOKABLE void restoreVersion(const QString &text);
    // Appends after the notes and a rule, then writes at once; false when the write failed
    // (the text stays in the draft, dirty, for the next save).
    Q_INVOKABLE bool appendToPersonalNotes(const QString &text);
    [[nodiscard]] bool saveTaskPending() const { return m_saveTask != nullptr; }
    // At quit: what cannot be written goes to an emergency copy the user is told of.
    void applicationQuitting();

    // Disk changes merged into long drafts on a worker: the note's saves wait for the merge,
    // since writing the draft meanwhile would replace what the disk brought.
    [[nodiscard]] bool mergePending() const { return m_merging[0] || m_merging[1]; }
    // Tests: runs on the worker before each merge there, to hold it while the test types.
    static void setMergeGateForTests(std::function<void()> gate);

Q_SIGNALS:
    void personalNotesChanged();
    void aiNotesDraftChanged();
    void dirtyChanged();
    void personalPreviewChanged();
    void aiPreviewChanged();
    void unreadableChanged();
    void showHistoryChanged();
    // A draft replaced here (load, merge, refresh, restore), not typed: the editor takes the
    // new text.
    void draftReplaced(int note);
    // Every write of a note file made here, in order (for the status line and tests).
    void noteWritten(const QString &file);
    // The disk changed while a merge ran: the page reads its files again.
    void diskChangedDuringMerge();
    void mergeFinished();

private:
    [[nodiscard]] QString path(const QString &file) const;
    QString &draft(Note note) { return note == Note::personal ? m_personalNotes : m_aiNotesDraft; }
    const QString &baseline(Note note) const { return note == Note::personal ? m_persBaseline : m_aiBaseline; }
    bool dirty(Note note) const { return note == Note::personal ? m_personalDirty : m_aiDirty; }
    void setDraft(Note note, const QString &text, bool replaced);
    void setBaseline(Note note, const QString &text);
    void trackDirty(Note note);
    void setDirty(Note note, bool dirty);
    // Draft and baseline from the note's file; a file that cannot be read leaves both empty.
    // Returns the text read.
    QString loadNote(Note note);
    void setUnreadable(Note note, bool unreadable);
    void restoreCachedDrafts();
    void onApplicationState();
    // An outside change the save is about to write over goes into the draft first; false when
    // that merge runs in the background and the write waits for it.
    bool catchUpWithDisk(Note note);
    // The AI note's file was written with this text.
    void wroteAiNote(const QString &text);

    // Drafts and disk texts up to this many characters together are merged in place.
    static constexpr qsizetype s_mergeInPlaceLimit = 256 * 1024;
    static QCoro::Task<> mergeInBackground(
        QPointer<NoteDrafts> drafts, Note note, QString base, QString mine, QString disk);

    const MeetingPageContext &m_context;
    QPointer<MeetingStore> m_store;
    QPointer<DraftCache> m_cache;
    TimerSource &m_timers;

    QString m_personalNotes;
    QString m_aiNotesDraft;
    QString m_persBaseline;
    QString m_aiBaseline;
    bool m_personalDirty = false;
    bool m_aiDirty = false;
    bool m_personalPreview = false;
    bool m_aiPreview = true;
    bool m_showHistory = false;
    Note m_inView = Note::ai;
    std::unique_ptr<TimerSource::Pending> m_saveTask;
    // Loaded and shown: edits are saved from then on.
    bool m_open = false;
    bool m_unreadable[2] = {false, false};
    bool m_merging[2] = {false, false};
    bool m_reconcileAgain = false;
    // What each stand-in editor showed after the page last put its draft in.
    QString m_editorShown[2];
    bool m_editorKnown[2] = {false, false};
};
