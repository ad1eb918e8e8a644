#pragma once

#include <QString>

#include <memory>
#include <optional>

class SecretBackend;

// Small secrets (the providers' API keys), one per account. Nothing is cached in memory,
// nothing is ever logged or shown. The backend is handed in by the composition root (the
// desktop's Secret Service in front of the key files when the session offers it); until
// then, the encrypted key files. Safe from any thread.
namespace SecretStore {

// Stores the text as given (callers trim). Whether it is now stored; a failure leaves the
// previous secret in place.
[[nodiscard]] bool save(const QString &secret, const QString &account);
// The secret trimmed of white space and line breaks; none when missing, unreadable or blank.
[[nodiscard]] std::optional<QString> load(const QString &account);
// Removes the account's secret; whether it is gone (a missing one is not an error).
[[nodiscard]] bool remove(const QString &account);

// The application's choice: the service in front of the key files when the session offers
// it (`serviceAvailable`), the key files alone otherwise. A function of its own so that tests
// can run it with stand-ins for both.
[[nodiscard]] std::unique_ptr<SecretBackend> automaticBackend(
    bool serviceAvailable, std::unique_ptr<SecretBackend> service, std::unique_ptr<SecretBackend> files);

// Where secrets live from now on (an empty pointer returns to the key files alone).
void setBackend(std::unique_ptr<SecretBackend> backend);

} // namespace SecretStore
