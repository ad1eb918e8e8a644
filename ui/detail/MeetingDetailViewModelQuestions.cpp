// Questions on this meeting (its chat, kept in "chat.json"), answers saved into the personal
// notes, and the preparation of a call: the intent, the ready questions and the call link.

#include "ui/detail/MeetingDetailViewModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/questions/MeetingQuestions.h"
#include "Core/base/TextKit.h"
#include "Core/files/ChatStore.h"
#include "Core/files/PersonalNotes.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/UserProfile.h"
#include "Core/store/MeetingDossier.h"
#include "Core/store/MeetingStore.h"

#include <QCoro/QCoroTimer>

namespace {

// What the requests tell about the user, read from the profile at each use.
class ProfileFromDefaults final : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override { return UserProfile::aiContext(addressByName); }
};

// The part of an event id after its first colon when that is not empty, else the whole id:
// the same meeting seen by two calendars agrees there.
QStringView matchKey(QStringView id)
{
    const qsizetype colon = id.indexOf(u':');
    return colon >= 0 && colon + 1 < id.size() ? id.mid(colon + 1) : id;
}

} // namespace

void MeetingDetailViewModel::connectQuestions()
{
    m_ai = std::make_unique<AIService>();
    m_chatModel = new ChatListModel(this);
    connect(this, &MeetingDetailViewModel::chatChanged, this, [this] { m_chatModel->setPairs(m_chat); });
    connect(this, &MeetingDetailViewModel::personalNotesChanged, this, [this] {
        m_chatModel->setNotes(m_personalNotes);
        Q_EMIT manualActionsChanged();
    });
    connect(this, &MeetingDetailViewModel::aiNotesDraftChanged, this, &MeetingDetailViewModel::manualActionsChanged);
    for (auto signal : {&MeetingDetailViewModel::personalNotesChanged,
             &MeetingDetailViewModel::derivedChanged,
             &MeetingDetailViewModel::meetingChanged})
        connect(this, signal, this, &MeetingDetailViewModel::preparationChanged);
    setCalendar(&CalendarStore::shared());
}

void MeetingDetailViewModel::setCalendar(CalendarStore *calendar)
{
    if (m_calendar)
        disconnect(m_calendar, nullptr, this, nullptr);
    m_calendar = calendar;
    if (m_calendar)
        connect(m_calendar, &CalendarStore::eventsChanged, this, &MeetingDetailViewModel::preparationChanged);
    Q_EMIT preparationChanged();
}

void MeetingDetailViewModel::setEventsForTests(std::optional<QList<CalEvent>> events)
{
    m_testEvents = std::move(events);
    Q_EMIT preparationChanged();
}

void MeetingDetailViewModel::setAIOptions(const AIService::Options &options)
{
    m_ai = std::make_unique<AIService>(options);
}

AIManager &MeetingDetailViewModel::aiManager() const
{
    return m_aiManager ? *m_aiManager : AIManager::shared();
}

const ProfileContext &MeetingDetailViewModel::profile() const
{
    static const ProfileFromDefaults s_defaults;
    return m_profile ? *m_profile : s_defaults;
}

QList<CalEvent> MeetingDetailViewModel::calendarEvents() const
{
    if (m_testEvents)
        return *m_testEvents;
    return m_calendar ? m_calendar->events() : QList<CalEvent>();
}

bool MeetingDetailViewModel::apiKeyConfigured() const
{
    return m_recorder && m_recorder->apiKeyConfigured();
}

// ---- The conversation

void MeetingDetailViewModel::setChatQuestion(const QString &text)
{
    if (text == m_chatQuestion)
        return;
    m_chatQuestion = text;
    Q_EMIT chatQuestionChanged();
}

void MeetingDetailViewModel::setAsking(bool on)
{
    if (on == m_asking)
        return;
    m_asking = on;
    Q_EMIT askingChanged();
}

void MeetingDetailViewModel::setChatError(const std::optional<QString> &error, int remedy)
{
    if (error == m_chatError && remedy == m_chatRemedy)
        return;
    m_chatError = error;
    m_chatRemedy = remedy;
    Q_EMIT chatErrorChanged();
}

void MeetingDetailViewModel::askQuestion()
{
    const QString question = TextKit::trimWhitespaceAndNewlines(m_chatQuestion);
    if (question.isEmpty() || m_asking || !m_meeting)
        return;
    AIManager &settings = aiManager();
    const AIProvider provider = settings.provider();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(provider);
        setChatError(missing.message(), int(missing.remedy()));
        return;
    }
    // The dossier reads the notes from disk: as they are on screen.
    flushSaves();
    setChatQuestion(QString());
    setChatError(std::nullopt);
    m_failedQuestion.clear();
    setAsking(true);
    m_askStop = AIService::makeStop();
    const QList<QAPair> history = m_chat;
    const qsizetype index = m_chat.size();
    QAPair pending;
    pending.question = question;
    m_pendingPair = pending.id;
    m_chat.append(pending);
    Q_EMIT chatChanged();
    (void)askInBackground(this,
        m_store,
        &settings,
        m_ai->stoppable(m_askStop),
        &profile(),
        *m_meeting,
        question,
        history,
        provider,
        *key,
        index,
        pending.id);
}

QCoro::Task<> MeetingDetailViewModel::askInBackground(QPointer<MeetingDetailViewModel> page,
    QPointer<MeetingStore> store,
    QPointer<AIManager> manager,
    AIService ai,
    const ProfileContext *profile,
    Meeting meeting,
    QString question,
    QList<QAPair> history,
    AIProvider provider,
    QString key,
    qsizetype index,
    QUuid pairId)
{
    // The dossier reads the library: built on a later turn, so the question returns at once.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    QString dossier;
    if (store) {
        QCoro::Task<MeetingDossier> building = store->dossier(meeting, QStringList(), true, std::nullopt);
        dossier = (co_await std::move(building)).text();
    }
    ChatHistory turns;
    turns.reserve(history.size());
    for (const QAPair &pair : std::as_const(history))
        turns.append(ChatTurn{pair.question, pair.answer});
    const QString model = manager ? manager->model() : AIManager::shared().model();
    QCoro::Task<MeetingQuestions::Answer> call
        = MeetingQuestions::ask(std::move(ai), question, dossier, turns, provider, model, key, *profile);
    const MeetingQuestions::Answer answer = co_await std::move(call);
    if (page) {
        page->answered(index, pairId, answer);
        co_return;
    }
    // The page went while the answer was on its way: the pair joins the meeting's chat on
    // disk, so that neither the question nor its answer is lost.
    if (answer) {
        QList<QAPair> chat = ChatStore::load(meeting.folder);
        QAPair pair;
        pair.question = question;
        pair.answer = *answer;
        chat.append(pair);
        ChatStore::save(chat, meeting.folder);
    }
}

void MeetingDetailViewModel::answered(
    qsizetype index, const QUuid &pairId, const std::expected<QString, AIService::AIError> &answer)
{
    // Only the pending pair itself: a chat cleared meanwhile stays as it is.
    const bool pending = index < m_chat.size() && m_chat.at(index).id == pairId;
    if (answer) {
        if (pending) {
            m_chat[index].answer = *answer;
            Q_EMIT chatChanged();
        }
    } else {
        QString question;
        if (pending) {
            question = m_chat.at(index).question;
            m_chat.removeAt(index);
            Q_EMIT chatChanged();
        }
        // The question can go again as it was: "Riprova", or Return in the field it is back in.
        if (m_chatQuestion.isEmpty())
            setChatQuestion(question);
        if (answer.error().kind == AIService::AIError::Kind::cancelled) {
            setChatError(std::nullopt);
        } else {
            m_failedQuestion = question;
            setChatError(answer.error().message(), int(answer.error().remedy()));
        }
    }
    m_pendingPair = QUuid();
    setAsking(false);
    if (m_meeting)
        ChatStore::save(m_chat, m_meeting->folder);
}

bool MeetingDetailViewModel::cancelAsk()
{
    if (!m_asking)
        return false;
    AIService::stop(m_askStop);
    return true;
}

void MeetingDetailViewModel::retryAsk()
{
    if (m_asking || m_failedQuestion.isEmpty())
        return;
    setChatQuestion(m_failedQuestion);
    askQuestion();
}

void MeetingDetailViewModel::clearChat()
{
    m_chat.clear();
    Q_EMIT chatChanged();
    setChatError(std::nullopt);
    if (m_meeting)
        ChatStore::save(m_chat, m_meeting->folder);
}

bool MeetingDetailViewModel::appendToPersonalNotes(const QString &text)
{
    // Over a file that cannot be read nothing is written (nor appended to the draft).
    if (!m_meeting || m_unreadable[int(Note::personal)])
        return false;
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(m_personalNotes);
    const QString joined = trimmed.isEmpty() ? text : trimmed + u"\n\n---\n\n" + text;
    setDraft(Note::personal, joined, true);
    if (!PersonalNotes::save(joined, m_meeting->folder, m_meeting->id))
        return false; // dirty: the next flush or autosave writes it again
    Q_EMIT noteWritten(QStringLiteral("mynotes.md"));
    setBaseline(Note::personal, joined);
    return true;
}

bool MeetingDetailViewModel::answerSaved(const QString &question) const
{
    return ChatListModel::savedIn(m_personalNotes, question);
}

bool MeetingDetailViewModel::saveAnswer(int row)
{
    if (row < 0 || row >= m_chat.size())
        return false;
    const QAPair pair = m_chat.at(row);
    if (pair.answer.isEmpty() || answerSaved(pair.question))
        return false;
    // The toast tells only of a write that happened; the save itself has warned of a failure.
    if (!appendToPersonalNotes(u"### " + pair.question + u"\n\n" + pair.answer)) {
        flashToast(tr("Risposta non salvata nelle tue note: resta nella bozza e verrà riscritta."), true);
        return false;
    }
    flashToast(tr("Salvato nelle tue note"));
    return true;
}

// ---- Preparation

void MeetingDetailViewModel::setIntentDraft(const QString &text)
{
    if (text == m_intentDraft)
        return;
    m_intentDraft = text;
    Q_EMIT intentDraftChanged();
}

void MeetingDetailViewModel::setShowBrief(bool on)
{
    if (on == m_showBrief)
        return;
    m_showBrief = on;
    Q_EMIT showBriefChanged();
}

std::optional<QString> MeetingDetailViewModel::firstAttendee() const
{
    if (!m_meeting || !m_meeting->eventId)
        return std::nullopt;
    for (const CalEvent &event : calendarEvents()) {
        if (event.id == *m_meeting->eventId)
            return event.attendees.isEmpty() ? std::nullopt : std::optional(event.attendees.first());
    }
    return std::nullopt;
}

QStringList MeetingDetailViewModel::preparationPrompts() const
{
    QStringList prompts{tr("Cosa devo chiedere"), tr("Cos'è rimasto in sospeso")};
    if (const std::optional<QString> name = firstAttendee())
        prompts.append(tr("Domande per %1").arg(*name));
    return prompts;
}

bool MeetingDetailViewModel::isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

std::optional<QUrl> MeetingDetailViewModel::meetingCallURL() const
{
    if (!m_meeting)
        return std::nullopt;
    if (m_meeting->meetingURL) {
        const QUrl own(*m_meeting->meetingURL, QUrl::StrictMode);
        if (isWebLink(own))
            return own;
    }
    if (!m_meeting->eventId || m_meeting->eventId->isEmpty())
        return std::nullopt;
    const QStringView key = matchKey(*m_meeting->eventId);
    const QList<CalEvent> events = calendarEvents();
    for (const CalEvent &event : events) {
        if (event.id.isEmpty() || matchKey(event.id) != key)
            continue;
        if (event.meetingURL && isWebLink(*event.meetingURL))
            return event.meetingURL;
        return std::nullopt;
    }
    return std::nullopt;
}

QString MeetingDetailViewModel::meetingCallURLText() const
{
    const std::optional<QUrl> url = meetingCallURL();
    return url ? url->toString() : QString();
}

bool MeetingDetailViewModel::autoRecordEnabled() const
{
    return m_recorder && m_recorder->autoRecordEnabled();
}

bool MeetingDetailViewModel::showsPrepareCard() const
{
    return m_meeting && !hasRecording() && personalBlank();
}

bool MeetingDetailViewModel::showsPrepareButtons() const
{
    return m_meeting && !hasRecording() && !personalBlank();
}

void MeetingDetailViewModel::writeIntent()
{
    const QString intent = TextKit::trimWhitespaceAndNewlines(m_intentDraft);
    if (intent.isEmpty())
        return;
    // The heading is the user's own, in the interface language: nothing looks for it.
    (void)appendToPersonalNotes(
        u"## "_qs + PersonalNotes::intentHeading() + u"\n\n"_qs + intent); // a failed write stays dirty
    setIntentDraft(QString());
}

void MeetingDetailViewModel::prepare()
{
    const QString intent = TextKit::trimWhitespaceAndNewlines(m_intentDraft);
    writeIntent();
    m_briefIntent = intent;
    flushSaves();
    // The brief writes "mynotes.md" and the page then takes the file in: notes not yet on
    // disk (the intent just typed among them) would be lost, so the sheet waits for them.
    if (m_personalDirty) {
        flashToast(tr("Le tue note non sono state salvate: il brief si apre quando lo sono."), true);
        Q_EMIT showBriefChanged();
        return;
    }
    m_showBrief = true;
    Q_EMIT showBriefChanged();
}

void MeetingDetailViewModel::askFromPreparation(const QString &question)
{
    writeIntent();
    flushSaves();
    setTab(Tab::ask);
    setChatQuestion(question);
    askQuestion();
}

void MeetingDetailViewModel::briefUsed()
{
    refreshNoteText(QStringLiteral("mynotes.md"));
    setPersonalPreview(true);
    setShowBrief(false);
}
