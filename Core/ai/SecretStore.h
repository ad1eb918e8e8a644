#pragma once

#include <QString>

#include <memory>
#include <optional>

class SecretBackend;

// Small secrets (the providers' API keys), one per account. Nothing is cached in memory,
// nothing is ever logged or shown. The desktop's Secret Service holds them when the session
// bus offers org.freedesktop.secrets; otherwise, the encrypted key files. Safe from any thread.
namespace SecretStore {

// Stores the text as given (callers trim). Failures leave the previous secret in place.
void save(const QString &secret, const QString &account);
// The secret trimmed of white space and line breaks; none when missing, unreadable or blank.
[[nodiscard]] std::optional<QString> load(const QString &account);
// Removes the account's secret; a missing one is not an error.
void remove(const QString &account);

// The choice made on first use: the service in front of the key files when the session
// offers it (`serviceAvailable`), the key files alone otherwise. A function of its own so
// that tests can run it with stand-ins for both.
[[nodiscard]] std::unique_ptr<SecretBackend> automaticBackend(
    bool serviceAvailable, std::unique_ptr<SecretBackend> service, std::unique_ptr<SecretBackend> files);

// Tests: replace the backend (an empty pointer returns to the automatic choice).
void setBackendForTests(std::unique_ptr<SecretBackend> backend);

} // namespace SecretStore
