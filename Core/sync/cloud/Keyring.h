#pragma once

#include "Core/sync/cloud/CloudDatabase.h"

#include <QByteArray>
#include <QMap>

#include <optional>

// The root keys of one account, by epoch, and the subkeys derived from them. The root key is 32
// random bytes made by the first computer; the server holds it only wrapped under the scrypt of
// the user's passphrase. Nothing here is ever logged.
class Keyring
{
public:
    static constexpr int keySize = 32;
    // scrypt cost of a new wrapping: N = 2^17, r = 8, p = 1.
    static constexpr int defaultCostLog2 = 17;

    Keyring() = default;
    Keyring(int epoch, const QByteArray &rootKey);

    [[nodiscard]] static QByteArray newRootKey();

    void add(int epoch, const QByteArray &rootKey);
    [[nodiscard]] bool isEmpty() const { return m_roots.isEmpty(); }
    // The epoch new records are sealed under: the highest one held.
    [[nodiscard]] int currentEpoch() const;
    [[nodiscard]] bool hasEpoch(int epoch) const { return m_roots.contains(epoch); }
    [[nodiscard]] QByteArray rootKey(int epoch) const { return m_roots.value(epoch); }

    // Subkeys by HKDF-SHA256 of the epoch's root key; empty when the epoch is not held.
    [[nodiscard]] QByteArray recordKey(int epoch) const { return subkey(epoch, "record"); }
    // Ids never change with the epoch: they come from the first root key.
    [[nodiscard]] QByteArray idKey() const { return subkey(firstEpoch(), "id"); }
    [[nodiscard]] QByteArray fileKey() const { return subkey(firstEpoch(), "file"); }

    // The root key wrapped under the passphrase (AES-256-GCM under scrypt's key, the epoch bound
    // in), with the salt and cost in `params`.
    [[nodiscard]] static std::optional<CloudDatabase::WrappedKey> wrap(
        int epoch, const QByteArray &rootKey, const QByteArray &passphrase, int costLog2 = defaultCostLog2);
    // None for a wrong passphrase, altered bytes or parameters this build does not know.
    [[nodiscard]] static std::optional<QByteArray> unwrap(const CloudDatabase::WrappedKey &key,
        const QByteArray &passphrase);

private:
    [[nodiscard]] int firstEpoch() const;
    [[nodiscard]] QByteArray subkey(int epoch, const QByteArray &purpose) const;

    QMap<int, QByteArray> m_roots;
    // Derived once when a root key is added: every record sealed asks for them.
    QMap<int, QMap<QByteArray, QByteArray>> m_subkeys;
};
