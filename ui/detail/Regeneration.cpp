#include "ui/detail/Regeneration.h"

#include "Core/ai/writer/NoteWriter.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/NoteHistory.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/MetaFile.h"
#include "ui/detail/MeetingPageContext.h"
#include "ui/detail/NoteDrafts.h"

#include <utility>

namespace {

const QString s_aiFile = QStringLiteral("notes.md");

} // namespace

Regeneration::Regeneration(
    const MeetingPageContext &context, MeetingStore *store, NoteDrafts *drafts, PageTexts texts, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_store(store)
    , m_drafts(drafts)
    , m_texts(std::move(texts))
{
    if (RecorderModel *model = recorder())
        connect(model, &RecorderModel::noteFailuresChanged, this, &Regeneration::noteRequestChanged);
    connect(&m_context, &MeetingPageContext::meetingChanged, this, &Regeneration::noteRequestChanged);
}

RecorderModel *Regeneration::recorder() const
{
    return m_context.recorder();
}

bool Regeneration::generatingNotes() const
{
    return m_context.meeting() && recorder() && recorder()->isGeneratingNotesFor(m_context.meetingID());
}

bool Regeneration::offersRegenerate() const
{
    return recorder() && recorder()->apiKeyConfigured() && !m_texts.rawTranscript().isEmpty() && !generatingNotes();
}

// ---- Writing the note anew

QCoro::Task<> Regeneration::regenerateInBackground(QPointer<Regeneration> regeneration,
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
    if (regeneration && regeneration->m_drafts->refreshNote(s_aiFile))
        Q_EMIT regeneration->aiNoteReadAgain();
}

bool Regeneration::regenerate(const QString &transcript)
{
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!meeting || !recorder() || !m_store)
        return false;
    // Both drafts on disk first: the personal notes feed the new note, and the AI draft
    // becomes the version the regeneration keeps in the history.
    if (!m_drafts->flushSaves())
        return false;
    (void)regenerateInBackground(this,
        recorder(),
        m_store,
        transcript,
        meeting->folder,
        m_drafts->personalNotes(),
        m_store->templateID(*meeting),
        m_texts.detail());
    return true;
}

bool Regeneration::aiNoteEditedSinceGenerated() const
{
    const std::optional<Meeting> &meeting = m_context.meeting();
    if (!meeting)
        return false;
    if (m_drafts->aiDirty())
        return true;
    const FileIO::TextRead read = FileIO::readText(meeting->folder + u'/' + s_aiFile);
    if (!read.ok() || TextKit::isBlank(read.text))
        return false;
    // The writer keeps the hash of what it wrote; any change since (a tick, a date) is an edit.
    const QJsonValue written = MetaFile::read(meeting->folder).value(NoteWriter::aiNoteHashKey);
    if (written.isString())
        return MeetingStore::contentHash(read.text) != written.toString();
    // A note written before the hash was kept: the AI keeps the text it replaces as a version
    // of its own, so a later version is one an edit (or another computer) kept before writing.
    const QList<NoteHistory::Version> versions = NoteHistory::versions(meeting->id, s_aiFile);
    return !versions.isEmpty() && versions.first().reason != NoteHistory::Reason::ai;
}

bool Regeneration::requestRegenerate(const QString &transcript)
{
    if (!m_context.meeting() || !recorder() || !m_store)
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

bool Regeneration::regenerateShown()
{
    return requestRegenerate(m_texts.shownTranscript());
}

bool Regeneration::confirmRegeneration()
{
    if (!m_pendingRegenerate)
        return false;
    const QString transcript = *std::exchange(m_pendingRegenerate, std::nullopt);
    Q_EMIT confirmRegenerateChanged();
    return regenerate(transcript);
}

void Regeneration::cancelRegeneration()
{
    if (!m_pendingRegenerate)
        return;
    m_pendingRegenerate.reset();
    Q_EMIT confirmRegenerateChanged();
}

// ---- This meeting's note request

QString Regeneration::noteFailureText() const
{
    if (!m_context.meeting() || !recorder())
        return {};
    const std::optional<RecorderModel::NoteFailure> failure = recorder()->noteFailure(m_context.meetingID());
    return failure ? failure->message : QString();
}

int Regeneration::noteFailureRemedy() const
{
    if (!m_context.meeting() || !recorder())
        return 0;
    const std::optional<RecorderModel::NoteFailure> failure = recorder()->noteFailure(m_context.meetingID());
    return failure ? int(failure->remedy) : 0;
}

bool Regeneration::retryNote()
{
    if (!m_context.meeting() || !recorder() || generatingNotes())
        return false;
    return regenerateShown();
}

void Regeneration::dismissNoteFailure()
{
    if (m_context.meeting() && recorder())
        recorder()->dismissNoteFailure(m_context.meetingID());
}
