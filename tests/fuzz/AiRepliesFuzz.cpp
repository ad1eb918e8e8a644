// The answers of the AI providers: a reply body, an error body and a model list, for each
// provider. Beyond not failing: a reply's text is well-formed, trimmed and not empty; an
// error's body is well-formed and short; a model list holds each id once, valid, with a label
// that is not blank, in the order of power.
#include "Core/ai/AIManager.h"
#include "Core/ai/AIModel.h"
#include "Core/ai/AIService.h"
#include "Core/base/TextKit.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <cstddef>
#include <cstdint>

namespace {

void checkReply(const AIService::Result &result, const QByteArray &body)
{
    const QString shown = QString::fromUtf8(body);
    if (result) {
        if (result->text.isEmpty() || !Fuzz::isWellFormed(result->text)
            || TextKit::trimWhitespaceAndNewlines(result->text) != result->text)
            Fuzz::fail("ai-replies", "a reply text that is empty, untrimmed or not well-formed", shown);
        return;
    }
    const AIService::AIError &error = result.error();
    if (!Fuzz::isWellFormed(error.body) || !Fuzz::isWellFormed(error.reason) || !Fuzz::isWellFormed(error.message()))
        Fuzz::fail("ai-replies", "an error text that is not well-formed", shown);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, error.body);
    int characters = 0;
    while (finder.toNextBoundary() != -1)
        ++characters;
    if (characters > 300)
        Fuzz::fail("ai-replies", "an error body longer than its prefix", shown);
}

void checkModels(const QList<AIModel> &models, const QByteArray &body)
{
    const QString shown = QString::fromUtf8(body);
    QSet<QString> ids;
    for (const AIModel &model : models) {
        if (!AIModel::isValidID(model.id) || ids.contains(model.id))
            Fuzz::fail("ai-replies", "a model id that is invalid or listed twice", shown);
        ids.insert(model.id);
        if (TextKit::trimWhitespaceAndNewlines(model.label).isEmpty() || !Fuzz::isWellFormed(model.label))
            Fuzz::fail("ai-replies", "a model label that is blank or not well-formed", shown);
    }
    if (AIManager::sortByPower(models) != models)
        Fuzz::fail("ai-replies", "a model list out of the order of power", shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static constexpr int statuses[] = {200, 200, 200, 400, 401, 429, 500, 529};
    const int status = statuses[data[0] & 7];
    const QByteArray body = Fuzz::bytes(data + 1, size - 1);
    for (const AIProvider provider :
        {AIProvider::norvane, AIProvider::anthropic, AIProvider::openai, AIProvider::gemini})
        checkReply(AIService::readReply(provider, status, body), body);
    checkModels(AIManager::readAnthropicModels(body), body);
    checkModels(AIManager::readOpenAIModels(body), body);
    checkModels(AIManager::readGeminiModels(body), body);
    return 0;
}
