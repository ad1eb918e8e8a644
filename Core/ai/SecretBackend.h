#pragma once

#include <QString>

#include <optional>

// One place secrets can live: the encrypted key files or the desktop's Secret Service.
class SecretBackend
{
public:
    virtual ~SecretBackend() = default;

    // Whether the secret is now stored.
    [[nodiscard]] virtual bool save(const QString &secret, const QString &account) = 0;
    // The stored text as it was saved (the store trims it), or none on any failure.
    [[nodiscard]] virtual std::optional<QString> load(const QString &account) = 0;
    // Whether the account's secret is gone; one that was never there is.
    [[nodiscard]] virtual bool remove(const QString &account) = 0;
};
