#pragma once

#include "Core/ai/AIProvider.h"

#include <QString>
#include <QUrl>

#include <optional>

// Where provider requests go. The hosts are fixed https addresses: nothing a user default,
// a settings backup or a command-line argument holds can send a key elsewhere. Only a test
// can point every provider at its loopback server, through setBaseUrlForTests.
namespace AIEndpoints {

// The provider's API root. For `norvane` the build's service host, empty when the build has
// none (the reserved ".invalid" default).
[[nodiscard]] QUrl baseUrl(AIProvider provider);

// Tests only: every provider's root becomes `base`, which must be a loopback http(s) address
// without user info (refused otherwise); none restores the fixed hosts.
bool setBaseUrlForTests(const std::optional<QUrl> &base);

// The root with `path` (beginning with "/") appended and an optional query.
[[nodiscard]] QUrl url(AIProvider provider, const QString &path, const QString &query = {});

// The root with `prefix`, the model id as one percent-encoded path segment, and `suffix`;
// empty unless the id is a plain token (AIModel::isValidID).
[[nodiscard]] QUrl modelUrl(AIProvider provider, const QString &prefix, const QString &model, const QString &suffix);

} // namespace AIEndpoints
