#pragma once

#include "Core/ai/SecretBackend.h"

// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret,
// one item per account with the attributes application = "Norvane" and account.
class SecretServiceBackend final : public SecretBackend
{
public:
    // Whether the session bus has, or can start, org.freedesktop.secrets.
    [[nodiscard]] static bool isAvailable();

    [[nodiscard]] bool save(const QString &secret, const QString &account) override;
    [[nodiscard]] std::optional<QString> load(const QString &account) override;
    [[nodiscard]] bool remove(const QString &account) override;
};
