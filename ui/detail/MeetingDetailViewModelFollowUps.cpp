// The AI actions of the page after a meeting: the follow-ups of the close card, the
// self-review filed in the notebook, and the to-dos written by hand under the AI note.

#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/questions/DebriefRequest.h"
#include "Core/ai/questions/FollowUp.h"
#include "Core/ai/questions/MeetingQuestions.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/store/MeetingStore.h"
#include "ui/detail/ManualActions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

const QString s_personalFile = QStringLiteral("mynotes.md");

QString symbolOf(FollowUpKind kind)
{
    switch (kind) {
    case FollowUpKind::email:
        return QStringLiteral("envelope");
    case FollowUpKind::decide:
        return QStringLiteral("arrow.triangle.branch");
    case FollowUpKind::missing:
        return QStringLiteral("checklist");
    }
    // Reached only by a value outside the enumerators; with no default in the switch, a compiler
    // can warn when a new kind lacks its case.
    return {};
}

} // namespace

// ---- Follow-ups

QVariantList MeetingDetailViewModel::followUpKinds()
{
    // The "kind" number in each map is what the page hands back to runFollowUp, which uses it as a
    // position in allCases(); the list therefore has to keep the order of the enum's values.
    QVariantList kinds;
    for (FollowUpKind kind : FollowUpKinds::allCases())
        kinds.append(QVariantMap{{QStringLiteral("kind"), int(kind)},
            {QStringLiteral("label"), FollowUpKinds::label(kind)},
            {QStringLiteral("symbol"), symbolOf(kind)},
            {QStringLiteral("hint"), FollowUpKinds::resultHint(kind)}});
    return kinds;
}

// Replaces the whole follow-up state in one step, so a caller that wants to keep a part has to
// pass it back in. When nothing differs no signal goes out.
void MeetingDetailViewModel::setFollowupState(
    std::optional<FollowUpResult> result, std::optional<FollowUpKind> busy, std::optional<QString> error, int remedy)
{
    if (result == m_followup && busy == m_followupBusy && error == m_followupError && remedy == m_followupRemedy)
        return;
    m_followup = std::move(result);
    m_followupBusy = busy;
    m_followupError = std::move(error);
    m_followupRemedy = remedy;
    Q_EMIT followupChanged();
}

void MeetingDetailViewModel::runFollowUp(int kind, const QString &notes, const QString &transcript)
{
    // One follow-up at a time: a second call while one is busy is dropped, not queued, and the
    // input kept for a retry stays that of the running one.
    if (m_followupBusy || !meeting())
        return;
    const QList<FollowUpKind> kinds = FollowUpKinds::allCases();
    if (kind < 0 || kind >= kinds.size())
        return;
    const FollowUpKind chosen = kinds.at(kind);
    // Kept before the key is looked up, so that retryFollowUp can repeat this very request after a
    // missing key as well as after a failed call.
    m_followupInput = FollowUpInput{kind, notes, transcript};
    AIManager &settings = aiManager();
    const AIProvider provider = settings.provider();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(provider);
        // The earlier result is passed back in and stays on show beside the error.
        setFollowupState(m_followup, std::nullopt, missing.message(), int(missing.remedy()));
        return;
    }
    // Busy is set before the coroutine starts: a QCoro task runs at once up to its first
    // suspension, and a call that ended there would clear a flag not yet set, leaving the page
    // busy afterwards.
    setFollowupState(m_followup, chosen, std::nullopt);
    m_followupStop = AIService::makeStop();
    (void)followUpInBackground(this,
        &settings,
        m_ai->stoppable(m_followupStop),
        &profile(),
        *meeting(),
        chosen,
        notes,
        transcript,
        provider,
        *key);
}

// Only asks the request to stop. The busy flag stays on until followUpInBackground gets the
// outcome and clears it, so runFollowUp still refuses a new request in between.
bool MeetingDetailViewModel::cancelFollowUp()
{
    if (!m_followupBusy)
        return false;
    AIService::stop(m_followupStop);
    return true;
}

// Sends the stored notes and transcript again as they were, even if the page's texts have changed
// since; regenerateFollowUp is the one that takes the current texts.
void MeetingDetailViewModel::retryFollowUp()
{
    if (m_followupInput)
        runFollowUp(m_followupInput->kind, m_followupInput->notes, m_followupInput->transcript);
}

// Takes its inputs by value or as guarded pointers, because the page and the manager may be
// destroyed while the request is under way.
QCoro::Task<> MeetingDetailViewModel::followUpInBackground(QPointer<MeetingDetailViewModel> page,
    QPointer<AIManager> manager,
    AIService ai,
    const ProfileContext *profile,
    Meeting meeting,
    FollowUpKind kind,
    QString notes,
    QString transcript,
    AIProvider provider,
    QString key)
{
    // Read before the first suspension, so the model belongs to the same moment as the provider
    // and key that runFollowUp picked, even if the settings change during the call.
    const QString model = manager ? manager->model() : AIManager::shared().model();
    QCoro::Task<std::expected<FollowUpResult, AIService::AIError>> call = FollowUp::requestWithTranscript(std::move(ai),
        kind,
        notes,
        transcript,
        meeting.date,
        provider,
        model,
        key,
        *profile);
    const std::expected<FollowUpResult, AIService::AIError> result = co_await std::move(call);
    // The QPointer is null once the page has been destroyed; the answer is then dropped, as a
    // follow-up is stored nowhere else here.
    if (!page)
        co_return;
    // Every outcome clears busy. Success replaces the result and removes the error, a cancellation
    // keeps the old result and reports nothing, and another error is shown with its remedy.
    if (result)
        page->setFollowupState(*result, std::nullopt, std::nullopt);
    else if (result.error().kind == AIService::AIError::Kind::cancelled)
        page->setFollowupState(page->m_followup, std::nullopt, std::nullopt);
    else // the result on show stays
        page->setFollowupState(page->m_followup, std::nullopt, result.error().message(), int(result.error().remedy()));
}

// Same kind as the result on show, but with the AI note's present draft, saved or not, and the
// transcript read afresh from disk. Without a result there is no kind to repeat.
void MeetingDetailViewModel::regenerateFollowUp()
{
    if (!m_followup)
        return;
    runFollowUp(int(m_followup->kind), m_drafts->aiNotesDraft(), readOrEmpty(QStringLiteral("transcript.txt")));
}

// Drops the result without stopping a request under way; if that one succeeds, its answer fills
// the result again.
void MeetingDetailViewModel::closeFollowUp()
{
    setFollowupState(std::nullopt, m_followupBusy, m_followupError);
}

// ---- The self-review

void MeetingDetailViewModel::setShowDebrief(bool on)
{
    if (on == m_showDebrief)
        return;
    m_showDebrief = on;
    Q_EMIT debriefChanged();
}

// Unlike setFollowupState this emits on every call, even with equal values; runDebrief relies on
// it to announce m_showDebrief as well.
void MeetingDetailViewModel::setDebriefState(
    bool busy, std::optional<QString> result, std::optional<QString> error, int remedy)
{
    m_debriefBusy = busy;
    m_debriefResult = std::move(result);
    m_debriefError = std::move(error);
    m_debriefRemedy = remedy;
    Q_EMIT debriefChanged();
}

// As with the follow-up, busy stays on until debriefInBackground sees the call end.
bool MeetingDetailViewModel::cancelDebrief()
{
    if (!m_debriefBusy)
        return false;
    AIService::stop(m_debriefStop);
    return true;
}

void MeetingDetailViewModel::runDebrief()
{
    if (m_debriefBusy || !meeting())
        return;
    // Set directly rather than through setShowDebrief, since the state change just below emits the
    // same debriefChanged. The panel is opened before the checks so that a missing key or
    // transcript is reported in it.
    m_showDebrief = true;
    setDebriefState(false, std::nullopt, std::nullopt);
    AIManager &settings = aiManager();
    const AIProvider provider = settings.provider();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(provider);
        setDebriefState(false, std::nullopt, missing.message(), int(missing.remedy()));
        return;
    }
    const QList<TranscriptSegment> segments = TranscriptSegmentsStore::load(meeting()->folder);
    const std::optional<QString> timed = TranscriptSegmentsStore::timestampedTranscript(segments);
    // The review needs the timed segments, not the plain transcript text: a meeting without usable
    // segments stops here and no request is made.
    if (!timed || timed->isEmpty()) {
        setDebriefState(false, std::nullopt, tr("Serve una trascrizione per mettersi in discussione."));
        return;
    }
    // One segment with a speaker is enough: with 200 segments of which a single one is attributed,
    // the system prompt is still built for a transcript with speakers.
    const bool hasSpeakers
        = std::ranges::any_of(segments, [](const TranscriptSegment &segment) { return segment.speaker.has_value(); });
    setDebriefState(true, std::nullopt, std::nullopt);
    m_debriefStop = AIService::makeStop();
    (void)debriefInBackground(this,
        m_store,
        &settings,
        m_ai->stoppable(m_debriefStop),
        &profile(),
        *meeting(),
        *timed,
        hasSpeakers,
        provider,
        *key);
}

// The store is guarded separately from the page because the answer is filed even after the page
// has gone. The meeting is a copy, so its title and folder stay those of the start whatever the
// page shows later.
QCoro::Task<> MeetingDetailViewModel::debriefInBackground(QPointer<MeetingDetailViewModel> page,
    QPointer<MeetingStore> store,
    QPointer<AIManager> manager,
    AIService ai,
    const ProfileContext *profile,
    Meeting meeting,
    QString timed,
    bool hasSpeakers,
    AIProvider provider,
    QString key)
{
    const QString model = manager ? manager->model() : AIManager::shared().model();
    QCoro::Task<MeetingQuestions::Answer> call = MeetingQuestions::send(std::move(ai),
        provider,
        model,
        key,
        DebriefRequest::systemPrompt(hasSpeakers, meeting.title, meeting.folderName, meeting.date, *profile),
        DebriefRequest::userMessage(timed));
    const MeetingQuestions::Answer answer = co_await std::move(call);
    if (!answer) {
        // A cancelled review goes back to an empty panel without an error. On either failure the
        // function returns before the filing, so nothing reaches the notebook.
        if (page && answer.error().kind == AIService::AIError::Kind::cancelled)
            page->setDebriefState(false, std::nullopt, std::nullopt);
        else if (page)
            page->setDebriefState(false, std::nullopt, answer.error().message(), int(answer.error().remedy()));
        co_return;
    }
    // Filed whether or not the page is still there; the title is the one of the start.
    if (store)
        (void)store->saveToTaccuino(tr("Mettiti in discussione") + u" — " + meeting.title, *answer, true);
    if (page)
        page->setDebriefState(false, *answer, std::nullopt);
}

void MeetingDetailViewModel::copyPlain(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void MeetingDetailViewModel::copyDebrief()
{
    if (m_debriefResult)
        copyPlain(MarkdownText::plain(*m_debriefResult));
}

// ---- New actions and the hand-written to-dos under the AI note

void MeetingDetailViewModel::setShowNewAction(bool on)
{
    if (on == m_showNewAction)
        return;
    m_showNewAction = on;
    Q_EMIT showNewActionChanged();
}

bool MeetingDetailViewModel::openNewAction()
{
    if (!meeting())
        return false;
    // The sheet writes "mynotes.md" and the page then reads it back over its draft: what is not
    // on disk yet would be lost, so the sheet opens only once it is.
    flushSaves();
    // Still dirty after the flush means the write did not go through, and the sheet stays closed.
    if (m_drafts->personalDirty()) {
        m_notice->flash(
            tr("Le tue note non sono state salvate: riprova quando lo sono, così l'azione non le sostituisce."),
            true);
        return false;
    }
    setShowNewAction(true);
    return true;
}

void MeetingDetailViewModel::newActionCreated()
{
    // Reads the file back over the draft, which is why openNewAction insists on the draft being on
    // disk first.
    refreshNoteText(s_personalFile);
}

// Built from the same two drafts as manualLineMap, so a row of this text and the entry at the same
// position in the map belong together.
QString MeetingDetailViewModel::manualActionsText() const
{
    return ManualActions::belowAINote(m_drafts->aiNotesDraft(), m_drafts->personalNotes()).text;
}

QList<int> MeetingDetailViewModel::manualLineMap() const
{
    return ManualActions::belowAINote(m_drafts->aiNotesDraft(), m_drafts->personalNotes()).lineMap;
}

bool MeetingDetailViewModel::manualEdit(int row, const std::function<bool(const QString &, int)> &edit)
{
    const QList<int> lines = manualLineMap();
    if (row < 0 || row >= lines.size())
        return false;
    return edit(s_personalFile, lines.at(row));
}

bool MeetingDetailViewModel::manualToggle(int row)
{
    return manualEdit(row, [this](const QString &file, int line) { return toggleTodo(file, line); });
}

bool MeetingDetailViewModel::manualSetDue(int row, const QDateTime &date, bool hasTime)
{
    // Capturing by reference is enough because manualEdit runs the function before it returns,
    // while date and hasTime still exist; an edit put off until later would need copies.
    return manualEdit(row,
        [&, this](const QString &file, int line) { return setDueOnLine(file, line, date, hasTime); });
}

bool MeetingDetailViewModel::manualClearDue(int row)
{
    return manualEdit(row, [this](const QString &file, int line) { return clearDueOnLine(file, line); });
}

bool MeetingDetailViewModel::manualDelete(int row)
{
    return manualEdit(row, [this](const QString &file, int line) { return deleteTodo(file, line); });
}

bool MeetingDetailViewModel::manualSetOwner(int row, const QString &owner)
{
    return manualEdit(row, [&, this](const QString &file, int line) { return setOwnerOnLine(file, line, owner); });
}
