#pragma once

#include <QString>

#include <optional>

// Where the client token of the web share service is kept. The token is a credential:
// it lives in the secret store, never in the user defaults, and is never logged.
class ShareTokenStore
{
public:
    virtual ~ShareTokenStore() = default;

    // The stored token, or none when there is none or it cannot be read.
    [[nodiscard]] virtual std::optional<QString> load() = 0;
    // Whether the token is now stored.
    [[nodiscard]] virtual bool save(const QString &token) = 0;
    // Whether no token is left.
    [[nodiscard]] virtual bool remove() = 0;
};
