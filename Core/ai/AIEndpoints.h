#pragma once

#include "Core/ai/AIProvider.h"

#include <QString>
#include <QUrl>

// Where provider requests go. The hosts are fixed https addresses: nothing a user default,
// a settings backup or a command-line argument holds can send a key elsewhere. Tests point
// every provider at their loopback server through NORVANE_TEST_AI_BASE_URL, which is read
// only when set and honoured only for a loopback http(s) address.
namespace AIEndpoints {

// The provider's API root without a trailing "/"; empty for `norvane` (its service address
// belongs to the request layer).
[[nodiscard]] QUrl baseUrl(AIProvider provider);

// The root with `path` (beginning with "/") appended and an optional query.
[[nodiscard]] QUrl url(AIProvider provider, const QString &path, const QString &query = {});

} // namespace AIEndpoints
