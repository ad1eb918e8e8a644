#pragma once

#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/ai/questions/ChatTurn.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>

class ProfileContext;

// A user's question as one provider call: on one meeting (its dossier and the meeting's chat)
// or across meetings (a prepared notes context). The answer is the reply's text; its
// truncation flag is not used.
namespace MeetingQuestions {

using Answer = std::expected<QString, AIService::AIError>;

// Room for the history of a question on one meeting, in characters, before the history.
inline constexpr int s_askBudget = 120000;
inline constexpr int s_askBudgetMargin = 200;
// The most earlier turns sent with a question.
inline constexpr int s_maxHistoryTurns = 6;

// The user message of a question on one meeting. The dossier is never cut: the newest
// answered turns that fit the budget go with it, at most six, oldest first; the first
// turn that does not fit ends the history.
[[nodiscard]] QString askMessage(const QString &question, const QString &dossier, const ChatHistory &history);
// The user message of a question across meetings: the last six turns, those answered.
[[nodiscard]] QString askAllMessage(const QString &question, const QString &context, const ChatHistory &history);

[[nodiscard]] QString askSystem(const ProfileContext &profile);
[[nodiscard]] QString askAllSystem(const ProfileContext &profile);

// Fails with `noKey` before any request when a provider other than `norvane` has no key.
QCoro::Task<Answer> ask(AIService ai,
    const QString &question,
    const QString &dossier,
    const ChatHistory &history,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile);

QCoro::Task<Answer> askAllNotes(AIService ai,
    const QString &question,
    const QString &context,
    const ChatHistory &history,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile);

// One call with thinking `normal`, the reply's text only. `noKey` as AIService::reply gives it.
QCoro::Task<Answer> send(
    AIService ai, AIProvider provider, QString model, QString apiKey, QString system, QString user);

} // namespace MeetingQuestions
