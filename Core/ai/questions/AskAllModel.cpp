/*
 * Runs a chat about all meetings, one question at a time. ask() checks the key and gathers the
 * context, then appends a turn with an empty answer and starts the call; answered() later fills
 * that turn, or removes it and gives the question back. The asking flag spans the two and keeps a
 * second question from starting in between.
 */
#include "Core/ai/questions/AskAllModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/questions/AskAllContext.h"
#include "Core/base/Clock.h"
#include "Core/base/TextKit.h"
#include "Core/store/MeetingStore.h"

#include <QCoreApplication>

namespace {

// Stands in when no profile is set, so that the call can take a reference in either case.
class NoProfile final : public ProfileContext
{
public:
    QString aiContext(bool) const override { return {}; }
};

} // namespace

AskAllModel::AskAllModel(QObject *parent)
    : AskAllModel(AIService::Options{}, parent)
{
}

AskAllModel::AskAllModel(AIService::Options options, QObject *parent)
    : QObject(parent)
    , m_ai(std::move(options))
{
}

AskAllModel::~AskAllModel() = default;

void AskAllModel::setChat(const QList<CrossQA> &chat)
{
    // Replacing the chat does not stop a question under way; its answer is matched by id when it
    // arrives.
    m_chat = chat;
    Q_EMIT chatChanged();
}

void AskAllModel::setQuestion(const QString &question)
{
    if (m_question == question)
        return;
    m_question = question;
    Q_EMIT questionChanged();
}

void AskAllModel::setAutorun(bool autorun)
{
    if (m_autorun == autorun)
        return;
    m_autorun = autorun;
    Q_EMIT autorunChanged();
}

void AskAllModel::setAsking(bool asking)
{
    if (m_asking == asking)
        return;
    m_asking = asking;
    Q_EMIT askingChanged();
}

void AskAllModel::setError(const std::optional<QString> &error, int remedy)
{
    if (m_error == error && m_remedy == remedy)
        return;
    // Both fields are written before the signal, because the error and its remedy are announced by
    // the same one.
    m_error = error;
    m_remedy = remedy;
    Q_EMIT errorChanged();
}

bool AskAllModel::cancel()
{
    if (!m_asking)
        return false;
    // Only asks the call to stop. The flag stays set until answered() runs, so no new question can
    // start before then.
    AIService::stop(m_stop);
    return true;
}

void AskAllModel::retry(MeetingStore *store)
{
    // A cancelled question is not kept as failed, so there is nothing to retry after a cancel.
    if (m_asking || m_failedQuestion.isEmpty())
        return;
    setQuestion(m_failedQuestion);
    ask(store);
}

void AskAllModel::setManager(AIManager *manager)
{
    m_manager = manager;
}

void AskAllModel::setEventsSource(EventsSource events)
{
    m_events = std::move(events);
}

void AskAllModel::setProfile(const ProfileContext *profile)
{
    m_profile = profile;
}

AIManager &AskAllModel::manager() const
{
    return m_manager ? *m_manager : AIManager::shared();
}

void AskAllModel::ask(MeetingStore *store)
{
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(m_question);
    if (trimmed.isEmpty() || m_asking || !store)
        return;

    // Until the key and the context are both there, the question and the chat are left alone, so
    // an early return loses nothing the user typed.
    AIManager &settings = manager();
    const std::optional<QString> key
        = settings.hasKey(settings.provider()) ? settings.keyForCurrentProvider() : std::nullopt;
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(settings.provider());
        setError(missing.message(), int(missing.remedy()));
        return;
    }
    const AskAllContext::Context context
        = AskAllContext::build(trimmed, *store, m_events ? m_events() : QList<CalEvent>(), Clock::shared().now());
    if (context.text.isEmpty()) {
        setError(QCoreApplication::translate("AskAllModel", "Non ho trovato note su cui rispondere."));
        return;
    }

    setQuestion(QString());
    setError(std::nullopt);
    m_failedQuestion.clear();
    // Set before the call starts: a call that finishes at once runs answered() before ask()
    // returns, and that clears the flag.
    setAsking(true);
    m_stop = AIService::makeStop();

    // Taken before the new turn is appended, so the question goes out once, as the question, and
    // not also as part of the history.
    ChatHistory history;
    history.reserve(m_chat.size());
    for (const CrossQA &turn : std::as_const(m_chat))
        history.append(ChatTurn{turn.question, turn.answer});
    // The position finds the turn quickly and the id proves it is still the same one. With 3 turns
    // the new one gets index 3; if the chat is emptied meanwhile, 3 is out of range and the answer
    // is dropped.
    const qsizetype index = m_chat.size();
    const QUuid id = QUuid::createUuid();
    m_chat.append(CrossQA{id, trimmed, QString(), context.meetings});
    Q_EMIT chatChanged();

    static const NoProfile s_noProfile;
    QCoro::Task<MeetingQuestions::Answer> call = MeetingQuestions::askAllNotes(m_ai.stoppable(m_stop),
        trimmed,
        context.text,
        history,
        settings.provider(),
        settings.model(),
        *key,
        m_profile ? *m_profile : s_noProfile);
    // The task outlives a destroyed model only to drop its answer.
    [](QPointer<AskAllModel> self,
        QCoro::Task<MeetingQuestions::Answer> call,
        qsizetype index,
        QUuid id) -> QCoro::Task<> {
        // All the coroutine needs comes in as parameters, which live in its frame; captures would
        // be gone with the temporary lambda once the statement ends.
        const MeetingQuestions::Answer answer = co_await std::move(call);
        if (self)
            self->answered(index, id, answer);
    }(QPointer<AskAllModel>(this), std::move(call), index, id);
}

void AskAllModel::answered(qsizetype index, const QUuid &id, const MeetingQuestions::Answer &answer)
{
    // Only the pending turn itself: a chat shortened or replaced meanwhile keeps its turns.
    const bool pending = index < m_chat.size() && m_chat.at(index).id == id;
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
        if (m_question.isEmpty())
            setQuestion(question);
        if (answer.error().kind == AIService::AIError::Kind::cancelled) {
            setError(std::nullopt);
        } else {
            m_failedQuestion = question;
            setError(answer.error().message(), int(answer.error().remedy()));
        }
    }
    // Comes last, so that whoever reacts to the end of the run finds the chat, the question and
    // the error already settled.
    setAsking(false);
}
