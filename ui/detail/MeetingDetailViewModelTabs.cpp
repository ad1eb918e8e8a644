// The personal-notes and AI-note tabs of the meeting page, and the two panels that can take
// the place of the AI note.
#include "Core/ai/NoteTemplate.h"
#include "Core/audio/speech/WhisperSetup.h"
#include "Core/audio/speech/WhisperTranscriber.h"
#include "Core/base/TextKit.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/PersonalNotes.h"
#include "Core/files/index/SearchHighlight.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/TranscriptionFailure.h"
#include "Core/store/MeetingAudio.h"
#include "Core/store/MeetingStore.h"
#include "ui/detail/DraftCache.h"
#include "ui/detail/MeetingDetailViewModel.h"
#include "ui/notes/AudioJump.h"
#include "ui/notes/AudioPlayerController.h"
#include "ui/theme/OwnerPickerModel.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString s_personalFile = QStringLiteral("mynotes.md");
const QString s_aiFile = QStringLiteral("notes.md");

} // namespace

int MeetingDetailViewModel::wordCount(const QString &text)
{
    // Any white-space character parts words, no-break spaces and line breaks included.
    int count = 0;
    // A word is counted at its first character: "uno  due" gives 1 at the u, nothing at the two
    // spaces and 2 at the d. Empty or blank text gives 0.
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++count;
        inWord = !space;
    }
    return count;
}

int MeetingDetailViewModel::personalFocusLine() const
{
    // The focused line belongs to one file only, so the tab of the other file gets -1.
    return m_focusFile == s_personalFile ? focusLine() : -1;
}

int MeetingDetailViewModel::aiFocusLine() const
{
    return m_focusFile == s_aiFile ? focusLine() : -1;
}

bool MeetingDetailViewModel::generatingNotes() const
{
    return m_regeneration->generatingNotes();
}

bool MeetingDetailViewModel::isThisNoteTranscribing() const
{
    if (!meeting() || !m_recorder || !m_recorder->isTranscribing())
        return false;
    // The recorder's own id decides when it has one. Without it, the folder that holds the last
    // output is compared by name: an output "X/a.wav" belongs to the meeting whose id is X.
    const QString active = m_recorder->activeMeetingID();
    if (!active.isEmpty())
        return active == meeting()->id;
    const QString output = m_recorder->lastOutput();
    return !output.isEmpty() && QFileInfo(output).dir().dirName() == meeting()->id;
}

bool MeetingDetailViewModel::isInsufficientNote(const QString &savedNotes, const QString &transcript) const
{
    if (!meeting())
        return false;
    // A prepared meeting holds no recording yet: nothing is too short about it.
    if (!m_hasAudio && readOrEmpty(QStringLiteral("transcript.txt")).isEmpty() && readOrEmpty(s_aiFile).isEmpty())
        return false;
    // A note being written, or one that is there but cannot be read, must not be covered by the
    // panel.
    if (generatingNotes() || m_drafts->aiUnreadable())
        return false;
    // A saved note with text in it is shown however short its transcript is.
    if (!NoteDrafts::blank(savedNotes))
        return false;
    // The limit itself is enough: only a count below minimumWords is too short.
    return wordCount(transcript) < minimumWords;
}

bool MeetingDetailViewModel::isTranscriptionFailed() const
{
    if (!meeting())
        return false;
    if (m_recorder) {
        // A failure the recorder holds for this very meeting is decisive, so it is looked at
        // before the live session and the files.
        if (const auto failure = m_recorder->transcribeFailure(); failure && failure->meetingID == meeting()->id)
            return true;
        // A recording under way into this meeting has no transcript yet.
        if (m_recorder->isLiveSession() && m_recorder->activeMeetingID() == meeting()->id)
            return false;
    }
    // With no failure reported, the files decide: audio that can still be recovered and no
    // transcript file beside it.
    return m_recoverableAudio && !m_hasTranscriptFile;
}

// Looks for the reason from the most recent to the most general: the failure the recorder holds,
// the one kept in the folder, then a plain sentence, with a remedy added when a missing part of
// the setup explains it.
QString MeetingDetailViewModel::transcriptionFailureText() const
{
    if (!meeting())
        return {};
    if (m_recorder) {
        if (const auto failure = m_recorder->transcribeFailure(); failure && failure->meetingID == meeting()->id)
            return failure->message;
    }
    // The reason of an earlier run, kept in the folder across restarts.
    if (const std::optional<TranscriptionFailure> kept = TranscriptionFailure::read(meeting()->folder))
        return kept->message();
    QString text = tr("L'audio della registrazione è salvato, ma non è stato trascritto.");
    // Examined in place of the page's own transcriber when the services provide none.
    const WhisperTranscriber fallback;
    if (const std::optional<WhisperError::Kind> missing
        = WhisperSetup::missing(m_services.whisper ? *m_services.whisper : fallback)) {
        if (const std::optional<QString> fix = WhisperSetup::fix(*missing))
            text += u' ' + *fix;
    }
    return text;
}

bool MeetingDetailViewModel::mayTranscribeAgain() const
{
    return m_recoverableAudio && m_recorder && !recorderBusy();
}

// The first state that applies wins. A failed transcription can also leave too few words, so it is
// tested before the too-short panel, which would otherwise hide the real reason.
MeetingDetailViewModel::AIContent MeetingDetailViewModel::aiContent() const
{
    if (isThisNoteTranscribing())
        return AIContent::transcribing;
    // As with the too-short panel, a note on disk is never hidden.
    if (!generatingNotes() && !m_drafts->aiUnreadable() && NoteDrafts::blank(m_savedAINote) && isTranscriptionFailed())
        return AIContent::transcriptionFailed;
    if (isInsufficientNote(m_savedAINote, shownTranscript()))
        return AIContent::insufficient;
    return AIContent::note;
}

// True only when writing the note again is possible and makes sense: there are a key and a
// transcript to work from, and an AI note that the personal notes have moved past. Both notes are
// judged by their drafts, unsaved typing included.
bool MeetingDetailViewModel::myNotesNeedSync(const QString &transcript) const
{
    return meeting() && m_recorder && m_recorder->apiKeyConfigured() && !transcript.isEmpty()
        && !NoteDrafts::blank(m_drafts->aiNotesDraft())
        && PersonalNotes::changedSinceAINote(m_drafts->personalNotes(), meeting()->folder);
}

// One banner is shown at a time, and the order of the tests is its priority: a shared page that is
// out of date is mentioned only when nothing above it applies.
MeetingDetailViewModel::AIBanner MeetingDetailViewModel::aiBanner() const
{
    if (!meeting())
        return AIBanner::none;
    const QString transcript = shownTranscript();
    if (generatingNotes())
        return AIBanner::generating;
    if (myNotesNeedSync(transcript))
        return AIBanner::notesChanged;
    if (!transcript.isEmpty() && MeetingStore::summaryTruncated(*meeting()))
        return AIBanner::truncated;
    // Compared with the saved note, not the draft, so typing does not count until it is saved.
    if (MeetingStore::publishedIsStale(*meeting(), m_savedAINote))
        return AIBanner::staleShare;
    return AIBanner::none;
}

MeetingDetailViewModel::AIEmptyArea MeetingDetailViewModel::aiEmptyArea() const
{
    // A note that is there but cannot be read is no missing note: nothing to generate over it.
    if (!NoteDrafts::previewEmpty(m_drafts->aiNotesDraft()) || m_drafts->aiUnreadable())
        return AIEmptyArea::note;
    // The missing key is named before the missing transcript, so with both missing the answer is
    // noKey.
    if (!m_recorder || !m_recorder->apiKeyConfigured())
        return AIEmptyArea::noKey;
    if (NoteDrafts::blank(shownTranscript()))
        return AIEmptyArea::noTranscript;
    return AIEmptyArea::notGenerated;
}

bool MeetingDetailViewModel::offersGenerateAnyway() const
{
    return m_recorder && m_recorder->apiKeyConfigured() && !shownTranscript().isEmpty();
}

QStringList MeetingDetailViewModel::templateNames()
{
    QStringList names;
    for (const NoteTemplate &item : NoteTemplate::all())
        names.append(item.name);
    return names;
}

// Gives -1 when the meeting's template is not in the list; templateName() then falls back to the
// general one.
int MeetingDetailViewModel::templateIndex() const
{
    const auto &all = NoteTemplate::all();
    const auto found = std::ranges::find(all, m_templateID, &NoteTemplate::id);
    return found == all.end() ? -1 : int(found - all.begin());
}

QString MeetingDetailViewModel::templateName() const
{
    const int index = templateIndex();
    return index < 0 ? NoteTemplate::generale().name : NoteTemplate::all().at(index).name;
}

QStringList MeetingDetailViewModel::detailLabels()
{
    QStringList labels;
    for (SummaryDetail level : SummaryDetails::allCases())
        labels.append(SummaryDetails::label(level));
    return labels;
}

int MeetingDetailViewModel::detailIndex() const
{
    // A level that is not in the list gives -1, as indexOf() does.
    return int(SummaryDetails::allCases().indexOf(m_detailLevel));
}

QVariantList MeetingDetailViewModel::moments() const
{
    QVariantList list;
    if (!meeting() || !m_hasAudio)
        return list;
    for (const Moment &moment : MomentsStore::load(meeting()->folder))
        list.append(QVariantMap{{QStringLiteral("at"), moment.at},
            {QStringLiteral("label"), AudioPlayerController::timeLabel(moment.at)}});
    return list;
}

void MeetingDetailViewModel::chooseTemplate(int index)
{
    const auto &all = NoteTemplate::all();
    // Picking the current template again stops here, otherwise it would ask for a new note with
    // nothing changed. The range test also turns away the -1 that templateIndex() can give.
    if (!meeting() || index < 0 || index >= all.size() || all.at(index).id == m_templateID)
        return;
    m_templateID = all.at(index).id;
    (void)MeetingStore::setTemplate(m_templateID, *meeting());
    Q_EMIT settingsChanged();
    // The choice is kept and signalled in any case; only the new note needs a transcript to be
    // written from.
    if (const QString transcript = shownTranscript(); !transcript.isEmpty())
        (void)m_regeneration->requestRegenerate(transcript);
}

void MeetingDetailViewModel::chooseDetail(int index)
{
    const auto levels = SummaryDetails::allCases();
    // The same guards as in chooseTemplate(): an index out of range or the current level changes
    // nothing and requests no note.
    if (!meeting() || index < 0 || index >= levels.size() || levels.at(index) == m_detailLevel)
        return;
    m_detailLevel = levels.at(index);
    (void)MeetingStore::setDetail(m_detailLevel, *meeting());
    Q_EMIT settingsChanged();
    if (const QString transcript = shownTranscript(); !transcript.isEmpty())
        (void)m_regeneration->requestRegenerate(transcript);
}

void MeetingDetailViewModel::playAt(double seconds)
{
    if (!meeting())
        return;
    // The jump is posted under the meeting's id, to the page's own channel if it was given one and
    // otherwise to the shared one. Negative times become 0.
    setTab(Tab::transcript);
    (m_jump ? *m_jump : AudioJump::shared()).post(meeting()->id, std::max(seconds, 0.0));
}

void MeetingDetailViewModel::playMoment(double at)
{
    // Playback starts momentLead before the mark. For a mark closer to the start than that, the
    // difference is negative and playAt() raises it to 0.
    playAt(at - momentLead);
}

void MeetingDetailViewModel::checkTranscript()
{
    setTab(Tab::transcript);
}

void MeetingDetailViewModel::requestCompare()
{
    if (meeting())
        Q_EMIT compareRequested(meeting()->id);
}

void MeetingDetailViewModel::transcribeAgain()
{
    if (meeting() && mayTranscribeAgain())
        m_recorder->startRecovery(meeting()->folder);
}

// With a draft cache the meeting's drafts are flushed through it by id, otherwise only those of
// this page. False means the meeting was not moved, whether for want of a store, for unsaved
// drafts or because the store failed.
bool MeetingDetailViewModel::trashMeeting()
{
    if (!meeting() || !m_store)
        return false;
    // What was typed in the last moments goes into the trash with the folder; a draft that
    // cannot be written keeps the meeting where it is.
    if (!(m_draftCache ? m_draftCache->flushMeeting(meeting()->id) : m_drafts->flushSaves())) {
        m_notice->flash(tr("Spostamento nel cestino non riuscito: le note non sono ancora salvate."));
        return false;
    }
    return m_store->trash(*meeting()).has_value();
}

QString MeetingDetailViewModel::audioPath() const
{
    // Empty when there is no playable file, unlike playerAudioPath(), which then names a default
    // file.
    return meeting() && m_hasAudio ? MeetingAudio::playable(meeting()->folder).value_or(QString()) : QString();
}

QStringList MeetingDetailViewModel::highlightTerms() const
{
    return SearchHighlight::terms(m_highlight);
}

QStringList MeetingDetailViewModel::ownerNames() const
{
    return meeting() && m_store ? OwnerPickerModel::choices(*m_store, meeting()->folderName, meeting()->folder)
                                : QStringList();
}

QString MeetingDetailViewModel::canonicalOwner(const QString &name) const
{
    if (!m_store)
        return name;
    // The map is searched by the folded name, so spellings that fold alike reach the same person.
    // A name without an entry comes back as it was given.
    return m_store->personAliasMap().value(TextKit::fold(name), name);
}
