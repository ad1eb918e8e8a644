#pragma once

#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/ai/questions/FollowUpKind.h"
#include "Core/ai/questions/FollowUpResult.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

class ProfileContext;

// The request a follow-up action makes on a meeting.
namespace FollowUp {

// The meeting's AI note as the page shows it (unsaved edits included) when it holds more
// than blanks, else its "transcript.txt" (empty when that cannot be read).
[[nodiscard]] QString userMessage(const QString &note, const QString &meetingFolder);
// The same over a transcript the caller hands in (the text its page shows), used whole.
[[nodiscard]] QString userMessageWithTranscript(const QString &note, const QString &transcript);
[[nodiscard]] QString systemPrompt(
    FollowUpKind kind, const ProfileContext &profile, const std::optional<QDateTime> &date);

// One call; its text becomes a result of that kind with a new id. `noKey` before any request.
QCoro::Task<std::expected<FollowUpResult, AIService::AIError>> request(AIService ai,
    FollowUpKind kind,
    const QString &note,
    const QString &meetingFolder,
    const std::optional<QDateTime> &meetingDate,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile);

// The same over the transcript text the caller hands in.
QCoro::Task<std::expected<FollowUpResult, AIService::AIError>> requestWithTranscript(AIService ai,
    FollowUpKind kind,
    const QString &note,
    const QString &transcript,
    const std::optional<QDateTime> &meetingDate,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile);

} // namespace FollowUp
