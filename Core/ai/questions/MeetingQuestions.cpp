/*
 * Builds the messages for a user's question and sends them as one AI call. A question on one
 * meeting carries its dossier and as much recent chat as a character budget allows; a question
 * across meetings carries prepared notes and a fixed window of recent turns. Both put the new
 * question last, check the key first, and go through `send`, which reduces the reply to its text
 * or its error.
 */
#include "Core/ai/questions/MeetingQuestions.h"

#include "Core/base/TextKit.h"

namespace MeetingQuestions {

namespace {

QString block(const ChatTurn &turn)
{
    return u"\n\nDomanda: " + turn.q + u"\nRisposta: " + turn.a;
}

const QString s_historyHeader = QStringLiteral("\n\n---\nConversazione finora:");

QString withQuestion(const QString &message, const QString &question)
{
    return message + u"\n\n---\nNuova domanda dell'utente:\n" + question;
}

bool lacksKey(AIProvider provider, const QString &apiKey)
{
    return provider != AIProvider::norvane && apiKey.isEmpty();
}

} // namespace

QString askMessage(const QString &question, const QString &dossier, const ChatHistory &history)
{
    QString message = u"Dossier della riunione:\n\n" + dossier;
    // What the dossier and the question leave for history. With 119,000 and 100 characters,
    // 120,000 - 119,000 - 100 - 200 = 700 remain, so a first block of 699 fits and one of 700 does
    // not. The fixed headings are not counted; the margin of 200 covers them. A huge dossier makes
    // this negative, and then no history is sent.
    qsizetype budget = qsizetype(s_askBudget) - TextKit::graphemeCount(message) - TextKit::graphemeCount(question)
        - s_askBudgetMargin;
    QStringList kept; // newest first
    for (auto turn = history.crbegin(); turn != history.crend(); ++turn) {
        // Unanswered turns are passed over before the count, so they take none of the six places.
        if (turn->a.isEmpty())
            continue;
        if (kept.size() >= s_maxHistoryTurns)
            break;
        const QString text = block(*turn);
        const int length = TextKit::graphemeCount(text);
        // An older, shorter turn is not tried: the history stays one unbroken run.
        if (budget - length < 1)
            break;
        kept.append(text);
        budget -= length;
    }
    if (!kept.isEmpty()) {
        message += s_historyHeader;
        // Collected newest first, so walking backwards restores the order of the conversation.
        for (auto text = kept.crbegin(); text != kept.crend(); ++text)
            message += *text;
    }
    return withQuestion(std::move(message), question);
}

QString askAllMessage(const QString &question, const QString &context, const ChatHistory &history)
{
    QString message = u"Note delle riunioni pertinenti:\n\n" + context;
    if (!history.isEmpty()) {
        message += s_historyHeader;
        // The window is cut before unanswered turns are skipped, so here they do take a place: of
        // ten turns, indexes 4 to 9 are looked at, and one without an answer leaves five. No
        // character budget applies.
        for (const ChatTurn &turn : history.mid(qMax<qsizetype>(0, history.size() - s_maxHistoryTurns))) {
            if (!turn.a.isEmpty())
                message += block(turn);
        }
    }
    return withQuestion(std::move(message), question);
}

QString askSystem(const ProfileContext &profile)
{
    return AIService::qaSystemPrompt() + AIService::aiLanguageDirective()
        + AIService::aiProfileDirective(profile, true);
}

QString askAllSystem(const ProfileContext &profile)
{
    return AIService::askAllSystemPrompt() + AIService::aiLanguageDirective()
        + AIService::aiProfileDirective(profile, true);
}

QCoro::Task<Answer> send(AIService ai, AIProvider provider, QString model, QString apiKey, QString system, QString user)
{
    QCoro::Task<AIService::Result> call = ai.reply(provider,
        std::move(model),
        std::move(apiKey),
        std::move(system),
        std::move(user),
        AIThinking::Use::normal);
    AIService::Result result = co_await std::move(call);
    if (!result)
        co_return std::unexpected(std::move(result.error()));
    co_return std::move(result->text);
}

QCoro::Task<Answer> ask(AIService ai,
    const QString &question,
    const QString &dossier,
    const ChatHistory &history,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile)
{
    if (lacksKey(provider, apiKey))
        return [](AIProvider chosen) -> QCoro::Task<Answer> {
            // The provider is a parameter and not a capture: a coroutine copies its parameters
            // into its frame, while captures stay in the temporary lambda object.
            co_return std::unexpected(AIService::AIError::noKeyFor(chosen));
        }(provider);
    return send(std::move(ai), provider, model, apiKey, askSystem(profile), askMessage(question, dossier, history));
}

QCoro::Task<Answer> askAllNotes(AIService ai,
    const QString &question,
    const QString &context,
    const ChatHistory &history,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile)
{
    if (lacksKey(provider, apiKey))
        return [](AIProvider chosen) -> QCoro::Task<Answer> {
            co_return std::unexpected(AIService::AIError::noKeyFor(chosen));
        }(provider);
    return send(std::move(ai),
        provider,
        model,
        apiKey,
        askAllSystem(profile),
        askAllMessage(question, context, history));
}

} // namespace MeetingQuestions
