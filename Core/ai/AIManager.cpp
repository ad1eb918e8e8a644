/*
 * Holds the AI choices in memory, backed by the user defaults, while the keys stay in the secret
 * store and are read again at each use. Setters write first, then update the member, then emit the
 * specific signal and changed(), and they stay silent when the value is the same. A model refresh
 * runs as a coroutine: refreshModels marks the provider as loading, a fetch function sends the
 * request and parses the body, and applyFetched clears the mark and stores the list. That last
 * step may also replace the current model through setModel.
 */
#include "Core/ai/AIManager.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AINetwork.h"
#include "Core/ai/SecretStore.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/TextKit.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace {

const QString providerKey = SettingsKeys::aiProvider.name();
const QString templateKey = SettingsKeys::noteTemplate.name();
const QString detailKey = SettingsKeys::summaryDetail.name();
const QString transcriptionKey = SettingsKeys::transcriptionLanguage.name();

constexpr std::chrono::milliseconds listTimeout{60'000};

// Each provider has its own model entry, so switching away and back brings the earlier choice
// back.
QString modelKey(AIProvider provider)
{
    return SettingsKeys::aiModel.name(AIProviders::rawValue(provider));
}

bool keyStored(AIProvider provider)
{
    const std::optional<QString> key = SecretStore::load(AIProviders::keyAccount(provider));
    return key && !key->isEmpty();
}

// A stored choice wins if it is still a known raw value; otherwise the first provider with a key
// is taken, in the order anthropic, openai, gemini. With keys for openai and gemini the result is
// openai. The inferred provider is not written, so it is worked out again at the next start until
// a choice is made.
AIProvider initialProvider()
{
    if (const std::optional<QString> stored = Defaults::shared().string(providerKey))
        if (const std::optional<AIProvider> provider = AIProviders::fromRaw(*stored))
            return *provider;
    for (AIProvider provider : {AIProvider::anthropic, AIProvider::openai, AIProvider::gemini})
        if (keyStored(provider))
            return provider;
    return AIProvider::norvane;
}

// Failure becomes an empty body, which the readers turn into an empty list, so the callers need no
// separate error path.
QCoro::Task<QByteArray> fetchList(QNetworkRequest request)
{
    const std::optional<AINetwork::Response> response = co_await AINetwork::get(std::move(request), listTimeout);
    co_return response ? response->body : QByteArray();
}

} // namespace

AIManager &AIManager::shared()
{
    // Allocated once and never deleted, so its destructor does not run during the teardown of
    // static objects at exit.
    static AIManager *instance = new AIManager();
    return *instance;
}

AIManager::AIManager(QObject *parent)
    : AIManager(Options{}, parent)
{
}

// Members are initialised in the order the class declares them, and m_model is read for
// m_provider, so m_provider has to stay declared before it.
AIManager::AIManager(Options options, QObject *parent)
    : QObject(parent)
    , m_serviceAvailable(options.serviceAvailable.value_or(builtInService()))
    , m_provider(initialProvider())
    , m_model(storedModel(m_provider))
    , m_templateID(SettingsKeys::text(SettingsKeys::noteTemplate))
    , m_summaryDetail(SummaryDetails::stored())
    , m_transcriptionLanguage(TranscriptionLanguages::current())
{
}

AIManager::~AIManager() = default;

bool AIManager::builtInService()
{
    return !AIEndpoints::baseUrl(AIProvider::norvane).isEmpty();
}

void AIManager::setServiceAvailable(bool available)
{
    if (available == m_serviceAvailable)
        return;
    m_serviceAvailable = available;
    // The provider itself stays the same, but serviceAvailable and providerChosen both use this
    // signal as their notifier.
    Q_EMIT providerChanged();
    Q_EMIT changed();
}

QList<AIProvider> AIManager::offeredProviders() const
{
    QList<AIProvider> offered = AIProviders::allCases();
    if (!m_serviceAvailable)
        offered.removeAll(AIProvider::norvane);
    return offered;
}

bool AIManager::providerChosen() const
{
    return m_serviceAvailable || m_provider != AIProvider::norvane;
}

void AIManager::setProvider(AIProvider provider)
{
    // Every choice is written, also one equal to the inferred provider.
    Defaults::shared().set(providerKey, AIProviders::rawValue(provider));
    const bool switched = provider != m_provider;
    // Must precede setModel, which writes under modelKey(m_provider); in the other order the new
    // provider's model would be saved as the old one's. When the models differ, modelChanged goes
    // out before providerChanged, with m_provider already new.
    m_provider = provider;
    // The model follows before the switch is announced: a listener reads the new provider's model.
    (void)setModel(storedModel(provider));
    if (switched) {
        Q_EMIT providerChanged();
        Q_EMIT changed();
    }
}

// The result says whether the id was accepted, not whether anything changed: choosing the current
// model again returns true and emits nothing. A refused id leaves both the member and the stored
// value alone.
bool AIManager::setModel(const QString &model)
{
    if (!AIModel::isValidID(model))
        return false;
    // Written even when unchanged, like every setting here: a choice is stored as made.
    Defaults::shared().set(modelKey(m_provider), model);
    if (model == m_model)
        return true;
    m_model = model;
    Q_EMIT modelChanged();
    Q_EMIT changed();
    return true;
}

void AIManager::setTemplateID(const QString &templateID)
{
    Defaults::shared().set(templateKey, templateID);
    if (templateID == m_templateID)
        return;
    m_templateID = templateID;
    // Also the notifier of recordingUse, which is computed from the template id and has no state
    // of its own.
    Q_EMIT templateIDChanged();
    Q_EMIT changed();
}

void AIManager::setSummaryDetail(SummaryDetail detail)
{
    Defaults::shared().set(detailKey, SummaryDetails::rawValue(detail));
    if (detail == m_summaryDetail)
        return;
    m_summaryDetail = detail;
    Q_EMIT summaryDetailChanged();
    Q_EMIT changed();
}

void AIManager::setTranscriptionLanguage(TranscriptionLanguage language)
{
    Defaults::shared().set(transcriptionKey, TranscriptionLanguages::rawValue(language));
    if (language == m_transcriptionLanguage)
        return;
    m_transcriptionLanguage = language;
    Q_EMIT transcriptionLanguageChanged();
    Q_EMIT changed();
}

RecordingUse AIManager::recordingUse() const
{
    return RecordingUses::fromTemplateID(m_templateID);
}

void AIManager::setRecordingUse(RecordingUse use)
{
    setTemplateID(RecordingUses::templateID(use));
}

// The two empty results differ: an empty string means the service is used without a key, while no
// value means there is nothing to send a request with.
std::optional<QString> AIManager::keyForCurrentProvider() const
{
    if (m_provider == AIProvider::norvane)
        return m_serviceAvailable ? std::optional(QString()) : std::nullopt;
    return SecretStore::load(AIProviders::keyAccount(m_provider));
}

bool AIManager::hasKey(AIProvider provider) const
{
    return provider == AIProvider::norvane ? m_serviceAvailable : keyStored(provider);
}

// A blank key returns before the store is touched, so it cannot erase the existing one. After that
// changed() is emitted whether or not the store accepted the key; only the return value tells.
bool AIManager::saveKey(const QString &key, AIProvider provider)
{
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(key);
    if (trimmed.isEmpty())
        return false;
    const bool saved = SecretStore::save(trimmed, AIProviders::keyAccount(provider));
    Q_EMIT changed();
    return saved;
}

bool AIManager::deleteKey(AIProvider provider)
{
    const bool removed = SecretStore::remove(AIProviders::keyAccount(provider));
    // The list was obtained with the key being deleted, so it goes too, and models() falls back to
    // the built-in list.
    if (m_fetchedModels.remove(AIProviders::rawValue(provider)) > 0)
        Q_EMIT fetchedModelsChanged();
    Q_EMIT changed();
    return removed;
}

QList<AIModel> AIManager::models(AIProvider provider) const
{
    const QList<AIModel> fetched = m_fetchedModels.value(AIProviders::rawValue(provider));
    return fetched.isEmpty() ? AIProviders::models(provider) : fetched;
}

void AIManager::refreshModels(AIProvider provider)
{
    if (provider == AIProvider::norvane)
        return;
    const std::optional<QString> key = SecretStore::load(AIProviders::keyAccount(provider));
    if (!key || key->isEmpty())
        return;
    const QString raw = AIProviders::rawValue(provider);
    if (m_loadingModels.contains(raw))
        return;
    // Marked before the task starts, since the task runs at once up to its first suspension and
    // applyFetched is what removes the mark. Until then, a second call for the same provider
    // returns early.
    m_loadingModels.insert(raw);
    Q_EMIT loadingModelsChanged();
    Q_EMIT changed();

    // The task outlives a destroyed instance only to drop its result.
    [](QPointer<AIManager> self, AIProvider provider, QString key) -> QCoro::Task<> {
        // Everything the coroutine uses arrives as a parameter, copied into its frame. Captures
        // would live in the temporary closure, which is gone once the call has returned at the
        // first suspension.
        QList<AIModel> list;
        switch (provider) {
        case AIProvider::anthropic:
            list = co_await fetchAnthropic(std::move(key));
            break;
        case AIProvider::openai:
            list = co_await fetchOpenAI(std::move(key));
            break;
        case AIProvider::gemini:
            list = co_await fetchGemini(std::move(key));
            break;
        case AIProvider::norvane:
            break;
        }
        // The pointer becomes null if the manager was destroyed while the request was in flight.
        if (self)
            self->applyFetched(provider, list);
    }(QPointer<AIManager>(this), provider, *key);
}

// Runs after failures as well: the loading mark is removed first so that another refresh can
// start, and an empty list leaves the one fetched earlier in place.
void AIManager::applyFetched(AIProvider provider, const QList<AIModel> &list)
{
    const QString raw = AIProviders::rawValue(provider);
    m_loadingModels.remove(raw);
    Q_EMIT loadingModelsChanged();
    Q_EMIT changed();
    if (list.isEmpty())
        return;
    m_fetchedModels.insert(raw, list);
    Q_EMIT fetchedModelsChanged();
    Q_EMIT changed();
    // The user may have switched provider during the request; a list for another provider is kept
    // but must not change the current model.
    if (provider != m_provider)
        return;
    const bool present = std::any_of(list.begin(), list.end(), [&](const AIModel &m) { return m.id == m_model; });
    // The current model is missing from the provider's list, so the first one in sortByPower's
    // order replaces it and is stored as the choice.
    if (!present)
        (void)setModel(list.first().id);
}

// A stored id is ignored for `norvane`, which uses the first built-in model. For openai the
// built-in list must not be empty even when an id is stored, because the argument of value_or is
// evaluated either way.
QString AIManager::storedModel(AIProvider provider)
{
    std::optional<QString> stored = Defaults::shared().string(modelKey(provider));
    if (stored && !AIModel::isValidID(*stored))
        stored.reset();
    switch (provider) {
    case AIProvider::norvane:
        return AIProviders::models(AIProvider::norvane).first().id;
    case AIProvider::anthropic:
        return stored.value_or(QStringLiteral("claude-sonnet-5"));
    case AIProvider::openai:
        return stored.value_or(AIProviders::models(AIProvider::openai).first().id);
    case AIProvider::gemini:
        return stored.value_or(QStringLiteral("gemini-2.5-flash"));
    }
    return AIProviders::models(AIProvider::norvane).first().id;
}

// The key is taken by value, here and in the other two fetchers, so the coroutine owns it instead
// of referring to a caller's string.
QCoro::Task<QList<AIModel>> AIManager::fetchAnthropic(QString key)
{
    QNetworkRequest request = QNetworkRequest(
        AIEndpoints::url(AIProvider::anthropic, QStringLiteral("/v1/models"), QStringLiteral("limit=100")));
    request.setRawHeader("x-api-key", key.toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    co_return readAnthropicModels(co_await fetchList(std::move(request)));
}

QCoro::Task<QList<AIModel>> AIManager::fetchOpenAI(QString key)
{
    QNetworkRequest request = QNetworkRequest(AIEndpoints::url(AIProvider::openai, QStringLiteral("/v1/models")));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    co_return readOpenAIModels(co_await fetchList(std::move(request)));
}

QCoro::Task<QList<AIModel>> AIManager::fetchGemini(QString key)
{
    // The key goes in a header, not in the query, so it never appears in a URL.
    QNetworkRequest request = QNetworkRequest(AIEndpoints::url(AIProvider::gemini, QStringLiteral("/v1beta/models")));
    request.setRawHeader("x-goog-api-key", key.toUtf8());
    co_return readGeminiModels(co_await fetchList(std::move(request)));
}
