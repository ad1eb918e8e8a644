/*
 * Runs two independent AI requests for a meeting page, a follow-up and a self-review, at most one
 * of each at a time. A run checks what it needs, publishes the busy state and starts a static
 * coroutine with its own copies of the texts and the meeting. The coroutine holds this object
 * through a QPointer, so it can outlive it, and reports through setFollowupState or
 * setDebriefState. Those calls also clear the busy mark, which would otherwise refuse the next
 * run.
 */
#include "ui/detail/AIActions.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/questions/DebriefRequest.h"
#include "Core/ai/questions/FollowUp.h"
#include "Core/ai/questions/MeetingQuestions.h"
#include "Core/base/FileIO.h"
#include "Core/files/MarkdownText.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/store/MeetingStore.h"
#include "ui/detail/MeetingPageContext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

#include <algorithm>

namespace {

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
    // Reached only for a value outside the cases above; with no default label the compiler can
    // warn about a kind left out.
    return {};
}

} // namespace

// The context is kept by reference and the profile by address, so the caller must keep both alive.
AIActions::AIActions(const MeetingPageContext &context,
    MeetingStore *store,
    std::function<QString()> aiDraft,
    const ProfileContext &profile,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_store(store)
    , m_aiDraft(std::move(aiDraft))
    , m_profile(&profile)
    , m_ai(std::make_unique<AIService>())
{
}

void AIActions::setAIOptions(const AIService::Options &options)
{
    m_ai = std::make_unique<AIService>(options);
}

AIManager &AIActions::aiManager() const
{
    // The QPointer turns null when a manager that was set is destroyed, and the shared one takes
    // over.
    return m_aiManager ? *m_aiManager : AIManager::shared();
}

// ---- Follow-ups

QVariantList AIActions::followUpKinds()
{
    QVariantList kinds;
    for (FollowUpKind kind : FollowUpKinds::allCases())
        kinds.append(QVariantMap{{QStringLiteral("kind"), int(kind)},
            {QStringLiteral("label"), FollowUpKinds::label(kind)},
            {QStringLiteral("symbol"), symbolOf(kind)},
            {QStringLiteral("hint"), FollowUpKinds::resultHint(kind)}});
    return kinds;
}

// Replaces the whole follow-up state before its one signal, so no binding sees a new result beside
// an old error. The arguments are taken by value, so callers can pass m_followup itself to keep
// the result.
void AIActions::setFollowupState(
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

void AIActions::runFollowUp(int kind, const QString &notes, const QString &transcript)
{
    if (m_followupBusy || !m_context.meeting())
        return;
    // The number is used as a position in this list, while followUpKinds and regenerateFollowUp
    // hand out int(kind). The two agree only while the enum values count from 0 in the list's
    // order.
    const QList<FollowUpKind> kinds = FollowUpKinds::allCases();
    if (kind < 0 || kind >= kinds.size())
        return;
    const FollowUpKind chosen = kinds.at(kind);
    // Stored before the key is checked, so that a retry after a missing key has something to send.
    m_followupInput = FollowUpInput{kind, notes, transcript};
    AIManager &settings = aiManager();
    const AIProvider provider = settings.provider();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(provider);
        setFollowupState(m_followup, std::nullopt, missing.message(), int(missing.remedy()));
        return;
    }
    // Busy must be set before the coroutine starts: set afterwards, it would overwrite the final
    // state of a call that ended without suspending.
    setFollowupState(m_followup, chosen, std::nullopt);
    // Each request gets a new handle, so stopping an earlier one does not touch this one.
    m_followupStop = AIService::makeStop();
    (void)followUpInBackground(this,
        &settings,
        m_ai->stoppable(m_followupStop),
        m_profile,
        *m_context.meeting(),
        chosen,
        notes,
        transcript,
        provider,
        *key);
}

bool AIActions::cancelFollowUp()
{
    if (!m_followupBusy)
        return false;
    // The busy mark is not cleared here; the coroutine does that when the call comes back as
    // cancelled or otherwise.
    AIService::stop(m_followupStop);
    return true;
}

void AIActions::retryFollowUp()
{
    // Sends the texts of the last run, not the drafts as they are now; before a first run there is
    // nothing to send.
    if (m_followupInput)
        runFollowUp(m_followupInput->kind, m_followupInput->notes, m_followupInput->transcript);
}

// Takes its arguments by value because they must live in the coroutine's frame: the caller's own
// variables are gone once it suspends.
QCoro::Task<> AIActions::followUpInBackground(QPointer<AIActions> actions,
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
    // A QCoro task starts running at once, so the model is read in the same turn as the provider
    // and the key and belongs with them.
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
    // The object may have been destroyed during the wait; the reply is then dropped.
    if (!actions)
        co_return;
    if (result)
        actions->setFollowupState(*result, std::nullopt, std::nullopt);
    else if (result.error().kind == AIService::AIError::Kind::cancelled)
        actions->setFollowupState(actions->m_followup, std::nullopt, std::nullopt);
    else // the result on show stays
        actions->setFollowupState(actions->m_followup,
            std::nullopt,
            result.error().message(),
            int(result.error().remedy()));
}

void AIActions::regenerateFollowUp()
{
    if (!m_followup)
        return;
    // The transcript is read from disk again at each call. Without a meeting the empty text goes
    // nowhere, as runFollowUp returns first.
    const QString transcript
        = m_context.meeting() ? FileIO::readText(m_context.folder() + u"/transcript.txt").text : QString();
    runFollowUp(int(m_followup->kind), m_aiDraft(), transcript);
}

void AIActions::closeFollowUp()
{
    // Only the result goes: a request under way stays busy, and its reply will show as a new
    // result.
    setFollowupState(std::nullopt, m_followupBusy, m_followupError);
}

// ---- The self-review

void AIActions::setShowDebrief(bool on)
{
    if (on == m_showDebrief)
        return;
    m_showDebrief = on;
    Q_EMIT debriefChanged();
}

// Emits on every call, even for equal values, unlike setFollowupState; runDebrief counts on that
// to announce the opened sheet.
void AIActions::setDebriefState(bool busy, std::optional<QString> result, std::optional<QString> error, int remedy)
{
    m_debriefBusy = busy;
    m_debriefResult = std::move(result);
    m_debriefError = std::move(error);
    m_debriefRemedy = remedy;
    Q_EMIT debriefChanged();
}

bool AIActions::cancelDebrief()
{
    if (!m_debriefBusy)
        return false;
    AIService::stop(m_debriefStop);
    return true;
}

void AIActions::runDebrief()
{
    if (m_debriefBusy || !m_context.meeting())
        return;
    // Set directly, without setShowDebrief, since the next call emits debriefChanged for this
    // value too.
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
    const QList<TranscriptSegment> segments = TranscriptSegmentsStore::load(m_context.folder());
    const std::optional<QString> timed = TranscriptSegmentsStore::timestampedTranscript(segments);
    // No text and an empty text both count as having no transcript, and no request is sent.
    if (!timed || timed->isEmpty()) {
        setDebriefState(false, std::nullopt, tr("Serve una trascrizione per mettersi in discussione."));
        return;
    }
    // One segment with a speaker is enough, even if the others have none.
    const bool hasSpeakers
        = std::ranges::any_of(segments, [](const TranscriptSegment &segment) { return segment.speaker.has_value(); });
    setDebriefState(true, std::nullopt, std::nullopt);
    m_debriefStop = AIService::makeStop();
    (void)debriefInBackground(this,
        m_store,
        &settings,
        m_ai->stoppable(m_debriefStop),
        m_profile,
        *m_context.meeting(),
        *timed,
        hasSpeakers,
        provider,
        *key);
}

QCoro::Task<> AIActions::debriefInBackground(QPointer<AIActions> actions,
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
    // A failed request files nothing in the store. The busy mark and the error matter only while
    // the object still exists.
    if (!answer) {
        if (actions && answer.error().kind == AIService::AIError::Kind::cancelled)
            actions->setDebriefState(false, std::nullopt, std::nullopt);
        else if (actions)
            actions->setDebriefState(false, std::nullopt, answer.error().message(), int(answer.error().remedy()));
        co_return;
    }
    // Filed whether or not the page is still there; the title is the one of the start.
    if (store)
        (void)store->saveToTaccuino(tr("Mettiti in discussione") + u" — " + meeting.title, *answer, true);
    if (actions)
        actions->setDebriefState(false, *answer, std::nullopt);
}

void AIActions::copyPlain(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void AIActions::copyDebrief()
{
    // Without a result the clipboard keeps what it had.
    if (m_debriefResult)
        copyPlain(MarkdownText::plain(*m_debriefResult));
}
