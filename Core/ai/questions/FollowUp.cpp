/*
 * Turns a follow-up action on a meeting into one AI call and wraps the reply as a result. The
 * source text is the note when it has content, else a transcript, read from the meeting folder or
 * given by the caller. Both request functions build the prompts, hand them to
 * MeetingQuestions::send and pass the pending call to `asResult`, which waits for it.
 */
#include "Core/ai/questions/FollowUp.h"

#include "Core/ai/questions/MeetingQuestions.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"

namespace FollowUp {

namespace {

using Outcome = std::expected<FollowUpResult, AIService::AIError>;

// The task and the kind come by value, because a coroutine keeps such parameters in its own frame
// while it is suspended. An error passes through unchanged; only a success gets an id.
QCoro::Task<Outcome> asResult(QCoro::Task<MeetingQuestions::Answer> call, FollowUpKind kind)
{
    MeetingQuestions::Answer answer = co_await std::move(call);
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    co_return FollowUpResult{QUuid::createUuid(), kind, std::move(*answer)};
}

} // namespace

QString userMessage(const QString &note, const QString &meetingFolder)
{
    // With a usable note the transcript file is not opened at all.
    if (!TextKit::isBlank(note))
        return userMessageWithTranscript(note, QString());
    return userMessageWithTranscript(note,
        FileIO::textOrNone(meetingFolder + QStringLiteral("/transcript.txt")).value_or(QString()));
}

QString userMessageWithTranscript(const QString &note, const QString &transcript)
{
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(note);
    if (!trimmed.isEmpty())
        return u"Note della riunione:\n\n" + trimmed;
    return u"Trascrizione della riunione:\n\n" + transcript;
}

QString systemPrompt(FollowUpKind kind, const ProfileContext &profile, const std::optional<QDateTime> &date)
{
    return FollowUpKinds::systemPrompt(kind) + AIService::aiLanguageDirective()
        + AIService::aiProfileDirective(profile, false) + AIService::dateDirective(date)
        + AIService::plainTextDirective();
}

// A plain function, not a coroutine: the prompts are built before it returns, so the reference
// arguments need to live only for the call itself. Just one branch of the conditional is
// evaluated, so without a key the empty texts go to `send`, which passes on the error.
QCoro::Task<Outcome> request(AIService ai,
    FollowUpKind kind,
    const QString &note,
    const QString &meetingFolder,
    const std::optional<QDateTime> &meetingDate,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile)
{
    // The missing key is told before anything is read or sent.
    QCoro::Task<MeetingQuestions::Answer> call = provider != AIProvider::norvane && apiKey.isEmpty()
        ? MeetingQuestions::send(std::move(ai), provider, model, apiKey, QString(), QString())
        : MeetingQuestions::send(std::move(ai),
            provider,
            model,
            apiKey,
            systemPrompt(kind, profile, meetingDate),
            userMessage(note, meetingFolder));
    return asResult(std::move(call), kind);
}

QCoro::Task<Outcome> requestWithTranscript(AIService ai,
    FollowUpKind kind,
    const QString &note,
    const QString &transcript,
    const std::optional<QDateTime> &meetingDate,
    AIProvider provider,
    const QString &model,
    const QString &apiKey,
    const ProfileContext &profile)
{
    QCoro::Task<MeetingQuestions::Answer> call = provider != AIProvider::norvane && apiKey.isEmpty()
        ? MeetingQuestions::send(std::move(ai), provider, model, apiKey, QString(), QString())
        : MeetingQuestions::send(std::move(ai),
            provider,
            model,
            apiKey,
            systemPrompt(kind, profile, meetingDate),
            userMessageWithTranscript(note, transcript));
    // `asResult` gives both request functions the same kind of result, whichever transcript was
    // used.
    return asResult(std::move(call), kind);
}

} // namespace FollowUp
