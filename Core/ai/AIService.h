#pragma once

#include "Core/ai/AIProvider.h"
#include "Core/ai/AIThinking.h"

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class ProfileContext;
namespace NetworkCall {
class Stop;
}

// One prompt to one provider: one HTTPS POST of one JSON object, one JSON reply, no streaming.
// Holds no mutable state; each feature makes its own instance. Also holds the prompt texts and
// the directive builders that the features put together.
class AIService
{
public:
    struct Reply {
        QString text; // trimmed, never empty
        bool truncated = false; // the provider stopped at its output limit
    };

    // What the user can do about a failure, besides reading it.
    enum class Remedy {
        none,
        retry, // the same request may well succeed in a while
        settings, // the key, the provider or the model must change first (then retry)
    };

    struct AIError {
        enum class Kind {
            http,
            network,
            backend,
            noKey,
            empty,
            formatTruncated,
            undecodable, // an answer whose bytes are not UTF-8: not empty, unreadable
            cancelled, // the user stopped the request
        };
        Kind kind = Kind::empty;
        int status = 0; // http
        QString body; // http: at most the first 300 characters of the reply body
        QString reason; // network, backend
        // Who failed and with which model; none when the failure came before a provider was chosen.
        std::optional<AIProvider> provider;
        QString model;
        // network: what ended the exchange, and the time-out it had.
        QNetworkReply::NetworkError transport = QNetworkReply::NoError;
        std::chrono::seconds timeout{0};
        // http: the error type or status the provider's JSON body names ("authentication_error",
        // "rate_limit_error", "insufficient_quota", "RESOURCE_EXHAUSTED", …) and its own message.
        QString code;
        QString detail;

        // The one text every feature shows for a failure: what happened, in the interface
        // language, and what to do next.
        [[nodiscard]] QString message() const;
        [[nodiscard]] Remedy remedy() const;
        [[nodiscard]] static AIError noKeyFor(std::optional<AIProvider> provider);
    };

    using Result = std::expected<Reply, AIError>;

    struct Options {
        // The time-out a request gets for the time-out its call asks for (tests shorten it).
        std::function<std::chrono::milliseconds(std::chrono::seconds)> timeout;
        // Ends the requests of this service from outside (the user's "Annulla"); none: they
        // run until answered or timed out.
        std::shared_ptr<NetworkCall::Stop> stop;
    };

    // A handle that cancels the requests of the services it is given to.
    using StopHandle = std::shared_ptr<NetworkCall::Stop>;
    [[nodiscard]] static StopHandle makeStop();
    static void stop(const StopHandle &handle);
    // This service with its requests under `handle`.
    [[nodiscard]] AIService stoppable(StopHandle handle) const;

    AIService();
    explicit AIService(Options options);

    // Every feature calls a provider through here. A provider other than `norvane` with an
    // empty key fails with `noKey` and sends nothing.
    QCoro::Task<Result> reply(AIProvider provider,
        QString model,
        QString apiKey,
        QString system,
        QString user,
        AIThinking::Use thinking = AIThinking::Use::normal);

    QCoro::Task<Result> norvaneReply(QString model, QString system, QString user);
    // Retries a 400 that refuses "max_tokens" or "thinking", at most twice.
    QCoro::Task<Result> anthropicReply(QString model, QString key, QString system, QString user, AIThinking::Use use);
    QCoro::Task<Result> openaiReply(QString model, QString key, QString system, QString user);
    QCoro::Task<Result> geminiReply(QString model, QString key, QString system, QString user);

    // The text trimmed of white space and line breaks; `empty` when nothing is left.
    [[nodiscard]] static std::expected<QString, AIError> requireText(const QString &text);
    // What a provider's answer says, from its status and body: the reply, or the failure the
    // body or the status names. Norvane AI's own service is judged by its body alone.
    [[nodiscard]] static Result readReply(AIProvider provider, int status, const QByteArray &body);

    struct Limits {
        int maxTokens = 0;
        std::chrono::seconds timeout{0};
    };
    // The output limit and time-out of a Gemini model: the older generation gets less.
    [[nodiscard]] static Limits geminiLimits(const QString &model);

    // Prompts (a task) and directives (one more rule, beginning with a blank line).
    [[nodiscard]] static QString ownerNamingDirective();
    [[nodiscard]] static QString speakerAttributionDirective();
    [[nodiscard]] static QString attachedContextDirective();
    [[nodiscard]] static QString timecodeDirective();
    [[nodiscard]] static QString highlightsDirective();
    [[nodiscard]] static QString confidencesDirective();
    [[nodiscard]] static QString qaSystemPrompt();
    [[nodiscard]] static QString askAllSystemPrompt();
    [[nodiscard]] static QString comparePrompt();
    [[nodiscard]] static QString debriefSystemPrompt();
    [[nodiscard]] static QString followUpEmailPrompt();
    [[nodiscard]] static QString followUpDecidePrompt();
    [[nodiscard]] static QString followUpMissingPrompt();
    [[nodiscard]] static QString plainTextDirective();
    [[nodiscard]] static QString projectSynthesisPrompt();
    [[nodiscard]] static QString transcriptFormatPrompt();
    [[nodiscard]] static QString briefSystemPrompt();

    // Builders: each result is appended to a system prompt; an empty one adds nothing.
    // The answer language, from the interface language ("en" or "it").
    [[nodiscard]] static QString aiLanguageDirective();
    [[nodiscard]] static QString aiLanguageDirective(const QString &resolvedCode);
    [[nodiscard]] static QString aiProfileDirective(const ProfileContext &profile, bool addressByName);
    [[nodiscard]] static QString knownNamesDirective(const QStringList &names);
    // The meeting's date in the interface language, in the system time zone.
    [[nodiscard]] static QString dateDirective(const std::optional<QDateTime> &date);
    [[nodiscard]] static QString dateDirective(const std::optional<QDateTime> &date, const QString &resolvedCode);
    [[nodiscard]] static QString meetingContextDirective(const std::optional<QString> &title,
        const std::optional<QString> &project);
    [[nodiscard]] static QString briefIntentDirective(const std::optional<QString> &intent);

private:
    QCoro::Task<Result> send(
        AIProvider provider, QString model, QJsonObject body, QNetworkRequest request, std::chrono::seconds timeout);
    QCoro::Task<Result> anthropicCall(
        QString model, QString key, QString system, QString user, std::optional<QJsonObject> thinking, int maxTokens);
    [[nodiscard]] std::chrono::milliseconds timeoutFor(std::chrono::seconds asked) const;

    Options m_options;
};
