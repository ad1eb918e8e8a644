#pragma once

#include "Core/ai/SummaryDetail.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class MeetingPageContext;
class MeetingStore;
class NoteDrafts;
class RecorderModel;

// The AI note of a meeting page written anew from a transcript: asked first when the note was
// edited by hand since the AI wrote it, and the failure of this meeting's last note request
// with its retry. The recorder writes the note; the page keeps the drafts and the transcript.
class Regeneration : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting page holds its regeneration")
    Q_PROPERTY(bool offersRegenerate READ offersRegenerate NOTIFY offerChanged)
    Q_PROPERTY(bool confirmRegenerate READ confirmRegenerate NOTIFY confirmRegenerateChanged)
    Q_PROPERTY(QString noteFailure READ noteFailureText NOTIFY noteRequestChanged)
    Q_PROPERTY(int noteFailureRemedy READ noteFailureRemedy NOTIFY noteRequestChanged)

public:
    // What the page reads for a regeneration: the transcript it shows, the one on disk, and
    // the detail level chosen for the note.
    struct PageTexts {
        std::function<QString()> shownTranscript;
        std::function<QString()> rawTranscript;
        std::function<SummaryDetail()> detail;
    };

    // The personal notes feed the new note and the drafts are written before it; `drafts`
    // outlives the regeneration.
    Regeneration(const MeetingPageContext &context,
        MeetingStore *store,
        NoteDrafts *drafts,
        PageTexts texts,
        QObject *parent = nullptr);

    // This meeting's note is being written: another one being written leaves the page as it is.
    [[nodiscard]] bool generatingNotes() const;
    // A key is set, there is a transcript and no note of this meeting is being written.
    bool offersRegenerate() const;

    // The AI note written anew from the transcript, once both drafts are on disk.
    Q_INVOKABLE bool regenerate(const QString &transcript);
    // The same, asked first (confirmRegenerate) when the AI note was edited by hand since it
    // was written: the new note replaces those edits. False when nothing started yet.
    Q_INVOKABLE bool requestRegenerate(const QString &transcript);
    // The note written from the transcript the page shows.
    Q_INVOKABLE bool regenerateShown();
    [[nodiscard]] bool confirmRegenerate() const { return m_pendingRegenerate.has_value(); }
    // The question's answers.
    Q_INVOKABLE bool confirmRegeneration();
    Q_INVOKABLE void cancelRegeneration();
    // Unsaved edits of the AI note, or a note on disk that is not the text the AI last wrote
    // (by the hash the writer keeps; for older notes, by the note's history).
    [[nodiscard]] bool aiNoteEditedSinceGenerated() const;

    QString noteFailureText() const;
    // 0 none, 1 retry, 2 the AI settings first.
    int noteFailureRemedy() const;
    // "Riprova": the note written again from the transcript the page shows.
    Q_INVOKABLE bool retryNote();
    Q_INVOKABLE void dismissNoteFailure();

Q_SIGNALS:
    void offerChanged();
    void confirmRegenerateChanged();
    void noteRequestChanged();
    // The AI draft was read again after a note was written: what the page derives follows.
    void aiNoteReadAgain();

private:
    RecorderModel *recorder() const;
    static QCoro::Task<> regenerateInBackground(QPointer<Regeneration> regeneration,
        QPointer<RecorderModel> recorder,
        QPointer<MeetingStore> store,
        QString transcript,
        QString folder,
        QString personalNotes,
        QString templateID,
        SummaryDetail detail);

    const MeetingPageContext &m_context;
    QPointer<MeetingStore> m_store;
    NoteDrafts *m_drafts;
    PageTexts m_texts;
    std::optional<QString> m_pendingRegenerate; // the transcript a confirmation waits to write from
};
