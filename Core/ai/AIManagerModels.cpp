// The model lists the providers report, read into the models the picker offers. Pure, so that
// any body can be tried against it.
#include "Core/ai/AIManager.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/TextKit.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The array under `listKey` of a model-list reply; none for a body that is not UTF-8 or not
// an object. The body decides whatever the status: an error object simply has no list.
std::optional<QJsonArray> listOf(const QByteArray &body, const QString &listKey)
{
    if (!FileIO::decodeUtf8(body))
        return std::nullopt;
    const std::optional<QJsonObject> object = Json::parseForeignObject(body);
    if (!object)
        return std::nullopt;
    return Json::array(*object, listKey);
}

// One entry per id, the first the reply lists; a label of blanks only shows the id.
void addModel(QList<AIModel> &models, QSet<QString> &seen, const QString &id, const std::optional<QString> &label)
{
    // The first entry wins together with its label; a later one with the same id is dropped even
    // if its label is better.
    if (seen.contains(id))
        return;
    seen.insert(id);
    const bool blank = !label || TextKit::trimWhitespaceAndNewlines(*label).isEmpty();
    models.append({id, blank ? id : *label});
}

// Matches case-sensitive substrings, so callers pass lower-cased text and the words must be
// written in lower case.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *word) {
        return text.contains(QLatin1String(word));
    });
}

// Admits ids by how they begin, then drops those with an unwanted word anywhere. "o3" passes as an
// "o" followed by a digit, "omni-moderation" fails at its "m", and "gpt-4o-realtime" is admitted
// by its prefix but dropped for "realtime".
bool passesOpenAIFilter(const QString &id)
{
    const QString lower = id.toLower();
    const bool reasoning = lower.size() >= 2 && lower.at(0) == QLatin1Char('o') && lower.at(1) >= QLatin1Char('0')
        && lower.at(1) <= QLatin1Char('9');
    if (!lower.startsWith(QLatin1String("gpt")) && !lower.startsWith(QLatin1String("chatgpt")) && !reasoning)
        return false;
    return !containsAny(lower,
        {"audio",
            "realtime",
            "transcribe",
            "tts",
            "image",
            "embedding",
            "moderation",
            "search",
            "instruct",
            "dall",
            "whisper",
            "codex"});
}

} // namespace

QList<AIModel> AIManager::sortByPower(QList<AIModel> models)
{
    const auto small = [](const QString &lower) {
        return containsAny(lower, {"mini", "nano", "flash", "lite", "haiku", "8b", "small", "tiny"});
    };
    // Ids without a size word go first, then each group runs in descending text order: gpt-5-mini,
    // gpt-4.1 and gpt-4o become gpt-4o, gpt-4.1, gpt-5-mini, since "o" sorts above ".". Ids that
    // differ only in case compare equal and keep the order they came in.
    std::stable_sort(models.begin(), models.end(), [&](const AIModel &a, const AIModel &b) {
        const QString la = a.id.toLower();
        const QString lb = b.id.toLower();
        const bool sa = small(la);
        const bool sb = small(lb);
        if (sa != sb)
            return !sa;
        return la > lb;
    });
    return models;
}

QList<AIModel> AIManager::readAnthropicModels(const QByteArray &body)
{
    QList<AIModel> models;
    QSet<QString> seen;
    // A body without a usable list gives an empty array and so an empty result, which applyFetched
    // treats as a failure. value_or returns the array by value, so the loop keeps it alive after
    // the temporary optional is gone.
    for (const QJsonValue &entry : listOf(body, QStringLiteral("data")).value_or(QJsonArray())) {
        // An entry that is not an object converts to an empty one, has no id and is skipped.
        const QJsonObject object = entry.toObject();
        const std::optional<QString> id = Json::string(object, QStringLiteral("id"));
        if (!id || !AIModel::isValidID(*id))
            continue;
        addModel(models, seen, *id, Json::string(object, QStringLiteral("display_name")));
    }
    return sortByPower(std::move(models));
}

QList<AIModel> AIManager::readOpenAIModels(const QByteArray &body)
{
    QList<AIModel> models;
    QSet<QString> seen;
    for (const QJsonValue &entry : listOf(body, QStringLiteral("data")).value_or(QJsonArray())) {
        const std::optional<QString> id = Json::string(entry.toObject(), QStringLiteral("id"));
        if (!id || !passesOpenAIFilter(*id) || !AIModel::isValidID(*id))
            continue;
        // The id serves as its own label, since no label is read from this reply.
        addModel(models, seen, *id, *id);
    }
    return sortByPower(std::move(models));
}

// Keeps an entry only if it supports generateContent and its name contains "gemini", then reduces
// the name to the bare id: "models/gemini-2.5-pro" becomes "gemini-2.5-pro".
QList<AIModel> AIManager::readGeminiModels(const QByteArray &body)
{
    QList<AIModel> models;
    QSet<QString> seen;
    for (const QJsonValue &entry : listOf(body, QStringLiteral("models")).value_or(QJsonArray())) {
        const QJsonObject object = entry.toObject();
        const std::optional<QString> name = Json::string(object, QStringLiteral("name"));
        if (!name)
            continue;
        const QJsonArray methods
            = Json::array(object, QStringLiteral("supportedGenerationMethods")).value_or(QJsonArray());
        if (!methods.contains(QJsonValue(QStringLiteral("generateContent"))))
            continue;
        if (!name->contains(QLatin1String("gemini")))
            continue;
        QString id = *name;
        // The prefix has to go before the validity test and before storing, because modelUrl
        // encodes the id as a single path segment and takes the part before it separately.
        id.remove(QStringLiteral("models/"));
        if (containsAny(id.toLower(), {"embedding", "aqa", "vision"}) || seen.contains(id))
            continue;
        // Recorded before the validity test, which changes nothing in the result: a repeat of an
        // invalid id would be refused as well.
        seen.insert(id);
        if (!AIModel::isValidID(id))
            continue;
        const std::optional<QString> label = Json::string(object, QStringLiteral("displayName"));
        // The same rule as in addModel: a missing or blank label gives way to the id, and any
        // other is kept untrimmed.
        models.append({id, !label || TextKit::trimWhitespaceAndNewlines(*label).isEmpty() ? id : *label});
    }
    return sortByPower(std::move(models));
}
