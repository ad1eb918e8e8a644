#pragma once

#include "Core/ai/SecretBackend.h"

#include <memory>

// The Secret Service first; the key files stay readable as a fallback, and a key found
// only there moves into the service on its next save.
class PreferredSecretBackend final : public SecretBackend
{
public:
    PreferredSecretBackend(std::unique_ptr<SecretBackend> service, std::unique_ptr<SecretBackend> files);

    [[nodiscard]] bool save(const QString &secret, const QString &account) override;
    [[nodiscard]] std::optional<QString> load(const QString &account) override;
    [[nodiscard]] bool remove(const QString &account) override;

private:
    std::unique_ptr<SecretBackend> m_service;
    std::unique_ptr<SecretBackend> m_files;
};
