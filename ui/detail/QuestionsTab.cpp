/*
 * Runs the chat about a meeting: it sends a question with the meeting's dossier and the earlier
 * turns, and keeps the pairs in memory, in the list model and on disk. ask() adds a pair without
 * an answer and starts a coroutine, which comes back through answered() to fill that pair or
 * remove it. One question runs at a time, guarded by the asking flag. The chat can be cleared
 * while a question is under way, so the pair is found again by position and id together. If the
 * tab is gone by then, the coroutine writes the pair to disk itself.
 */
#include "ui/detail/QuestionsTab.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/questions/MeetingQuestions.h"
#include "Core/base/TextKit.h"
#include "Core/files/ChatStore.h"
#include "Core/store/MeetingDossier.h"
#include "Core/store/MeetingStore.h"
#include "ui/detail/MeetingPageContext.h"
#include "ui/detail/PageNotice.h"

#include <QCoro/QCoroTimer>

QuestionsTab::QuestionsTab(const MeetingPageContext &context,
    PageNotice &notice,
    MeetingStore *store,
    Notes notes,
    const ProfileContext &profile,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_notice(notice)
    , m_store(store)
    , m_notes(std::move(notes))
    , m_profile(&profile)
    , m_ai(std::make_unique<AIService>())
    , m_chatModel(new ChatListModel(this))
{
}

void QuestionsTab::setAIOptions(const AIService::Options &options)
{
    // A question under way was handed its own service by value, so the new options apply from the
    // next one.
    m_ai = std::make_unique<AIService>(options);
}

AIManager &QuestionsTab::aiManager() const
{
    return m_aiManager ? *m_aiManager : AIManager::shared();
}

void QuestionsTab::chatChanged()
{
    // The model is given the whole list, so each change to m_chat has to be followed by this call
    // to reach the screen.
    m_chatModel->setPairs(m_chat);
}

void QuestionsTab::load()
{
    m_chat = ChatStore::load(m_context.folder());
    chatChanged();
}

void QuestionsTab::reloadFromDisk()
{
    // The pending pair is not on disk until answered() saves it: loading now would drop it and
    // leave the answer without a place.
    if (m_asking)
        return;
    QList<QAPair> loaded = ChatStore::load(m_context.folder());
    // Equal content leaves the model alone, as when the change on disk is this tab's own save.
    if (ChatStore::fingerprint(loaded) != ChatStore::fingerprint(m_chat)) {
        m_chat = std::move(loaded);
        chatChanged();
    }
}

void QuestionsTab::setNotes(const QString &notes)
{
    m_personalNotes = notes;
    m_chatModel->setNotes(notes);
}

void QuestionsTab::setQuestion(const QString &text)
{
    if (text == m_question)
        return;
    m_question = text;
    Q_EMIT questionChanged();
}

void QuestionsTab::setAsking(bool on)
{
    if (on == m_asking)
        return;
    m_asking = on;
    Q_EMIT askingChanged();
}

void QuestionsTab::setError(const std::optional<QString> &error, int remedy)
{
    // The remedy is compared too: the same message with another remedy still has to signal.
    if (error == m_error && remedy == m_remedy)
        return;
    m_error = error;
    m_remedy = remedy;
    Q_EMIT errorChanged();
}

void QuestionsTab::ask()
{
    const QString question = TextKit::trimWhitespaceAndNewlines(m_question);
    if (question.isEmpty() || m_asking || !m_context.meeting())
        return;
    AIManager &settings = aiManager();
    const AIProvider provider = settings.provider();
    const std::optional<QString> key = settings.keyForCurrentProvider();
    // Checked before the field is emptied, so without a key the question stays there to be sent
    // again.
    if (!key) {
        const AIService::AIError missing = AIService::AIError::noKeyFor(provider);
        setError(missing.message(), int(missing.remedy()));
        return;
    }
    // The dossier reads the notes from disk: as they are on screen.
    m_notes.flush();
    setQuestion(QString());
    setError(std::nullopt);
    // Emptied for each new question, so after a cancelled one retry() has nothing to send.
    m_failedQuestion.clear();
    setAsking(true);
    m_askStop = AIService::makeStop();
    // Copied before the pending pair is added, so the question is not sent twice. With 2 pairs in
    // the chat, the history holds 2, index is 2 and the list grows to 3.
    const QList<QAPair> history = m_chat;
    const qsizetype index = m_chat.size();
    QAPair pending;
    pending.question = question;
    m_pendingPair = pending.id;
    m_chat.append(pending);
    chatChanged();
    (void)askInBackground(this,
        m_store,
        &settings,
        m_ai->stoppable(m_askStop),
        m_profile,
        *m_context.meeting(),
        question,
        history,
        provider,
        *key,
        index,
        pending.id);
}

// Static, so that the request survives the tab: the tab, store and settings are reached through
// QPointers and tested after the waits. The profile is a plain pointer and must outlive the
// request.
QCoro::Task<> QuestionsTab::askInBackground(QPointer<QuestionsTab> tab,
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
    // Stays empty when the store has gone; the question is still asked, without the dossier.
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
    if (tab) {
        tab->answered(index, pairId, answer);
        co_return;
    }
    // The page went while the answer was on its way: the pair joins the meeting's chat on
    // disk, so that neither the question nor its answer is lost.
    if (answer) {
        // Loaded afresh rather than built from the history, which dates from the moment of asking;
        // what was saved since then is kept.
        QList<QAPair> chat = ChatStore::load(meeting.folder);
        QAPair pair;
        pair.question = question;
        pair.answer = *answer;
        chat.append(pair);
        ChatStore::save(chat, meeting.folder);
    }
}

void QuestionsTab::answered(
    qsizetype index, const QUuid &pairId, const std::expected<QString, AIService::AIError> &answer)
{
    // Only the pending pair itself: a chat cleared meanwhile stays as it is.
    const bool pending = index < m_chat.size() && m_chat.at(index).id == pairId;
    // An answer whose pair is no longer there is dropped; the chat is not extended with it.
    if (answer) {
        if (pending) {
            m_chat[index].answer = *answer;
            chatChanged();
        }
    } else {
        QString question;
        if (pending) {
            question = m_chat.at(index).question;
            // An unanswered pair must not stay: the save below would write it, and later questions
            // would send it as a turn.
            m_chat.removeAt(index);
            chatChanged();
        }
        // The question can go again as it was: "Riprova", or Return in the field it is back in.
        if (m_question.isEmpty())
            setQuestion(question);
        // Cancelling is the user's own act: the question returns to an empty field, but no error
        // is shown.
        if (answer.error().kind == AIService::AIError::Kind::cancelled) {
            setError(std::nullopt);
        } else {
            m_failedQuestion = question;
            setError(answer.error().message(), int(answer.error().remedy()));
        }
    }
    m_pendingPair = QUuid();
    setAsking(false);
    // Saved after a failure too, when the list is again what it was before the question.
    if (m_context.meeting())
        ChatStore::save(m_chat, m_context.meeting()->folder);
}

bool QuestionsTab::cancel()
{
    if (!m_asking)
        return false;
    // The flag stays up until the stopped request comes back through answered(), which also
    // removes the pending pair.
    AIService::stop(m_askStop);
    return true;
}

void QuestionsTab::retry()
{
    if (m_asking || m_failedQuestion.isEmpty())
        return;
    // Replaces whatever has been typed since, because ask() reads its question from the field.
    setQuestion(m_failedQuestion);
    ask();
}

void QuestionsTab::clear()
{
    // Allowed while a question is under way and does not stop it: answered() then finds no
    // matching pair and leaves the chat empty.
    m_chat.clear();
    chatChanged();
    setError(std::nullopt);
    if (m_context.meeting())
        ChatStore::save(m_chat, m_context.meeting()->folder);
}

bool QuestionsTab::answerSaved(const QString &question) const
{
    // Judged by the notes last given to setNotes(), not by the file.
    return ChatListModel::savedIn(m_personalNotes, question);
}

bool QuestionsTab::saveAnswer(int row)
{
    if (row < 0 || row >= m_chat.size())
        return false;
    const QAPair pair = m_chat.at(row);
    // An unanswered pair, or one already in the notes, is refused without a notice; this keeps a
    // second click from appending it twice.
    if (pair.answer.isEmpty() || answerSaved(pair.question))
        return false;
    // The toast tells only of a write that happened; the save itself has warned of a failure.
    if (!m_notes.append(u"### " + pair.question + u"\n\n" + pair.answer)) {
        m_notice.flash(tr("Risposta non salvata nelle tue note: resta nella bozza e verrà riscritta."), true);
        return false;
    }
    m_notice.flash(tr("Salvato nelle tue note"));
    return true;
}
