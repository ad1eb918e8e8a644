/*
 * Holds an account's root keys by epoch, derives their subkeys, and turns a root key into a
 * passphrase-wrapped entry and back. Keys come in through add(), which derives the three subkeys
 * at once, so the getters are plain lookups that give empty bytes for an epoch not held. wrap()
 * and unwrap() are static and touch no held key; they share the layout of `params`, the cost
 * bounds and the epoch bound in, so a change to one needs its match in the other.
 */
#include "Core/sync/cloud/Keyring.h"

#include "platform/crypto/Crypto.h"

#include <QtEndian>

namespace {

const QByteArray kSalt("norvane-sync-1");
const QByteArray kWrapMagic("NVK1");
constexpr int kScryptSaltSize = 16;
// Bounds on what a keyring entry may ask of this computer: 2^20 · 8 · 128 bytes is 1 GiB.
constexpr int kMinCostLog2 = 10;
constexpr int kMaxCostLog2 = 20;

// Big-endian on every machine, so both sides authenticate the same bytes: epoch 1 is 00 00 00 01.
QByteArray epochBytes(int epoch)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(qint32(epoch), out.data());
    return out;
}

QByteArray wrapAad(int epoch)
{
    return QByteArray("norvane-keyring") + epochBytes(epoch);
}

} // namespace

Keyring::Keyring(int epoch, const QByteArray &rootKey)
{
    add(epoch, rootKey);
}

QByteArray Keyring::newRootKey()
{
    return Crypto::randomBytes(keySize);
}

void Keyring::add(int epoch, const QByteArray &rootKey)
{
    // A key of another length is dropped silently, which leaves a ring just constructed empty. An
    // epoch already held gets its root and subkeys replaced.
    if (rootKey.size() != keySize)
        return;
    m_roots.insert(epoch, rootKey);
    QMap<QByteArray, QByteArray> &subkeys = m_subkeys[epoch];
    for (const QByteArray &purpose : {QByteArray("record"), QByteArray("id"), QByteArray("file")})
        subkeys.insert(purpose, Crypto::hkdfSha256(rootKey, kSalt, purpose, keySize));
}

int Keyring::currentEpoch() const
{
    return m_roots.isEmpty() ? 0 : m_roots.lastKey();
}

// idKey() and fileKey() follow this epoch, so they stay the same only while the lowest epoch held
// does.
int Keyring::firstEpoch() const
{
    return m_roots.isEmpty() ? 0 : m_roots.firstKey();
}

QByteArray Keyring::subkey(int epoch, const QByteArray &purpose) const
{
    return m_subkeys.value(epoch).value(purpose);
}

std::optional<CloudDatabase::WrappedKey> Keyring::wrap(
    int epoch, const QByteArray &rootKey, const QByteArray &passphrase, int costLog2)
{
    if (rootKey.size() != keySize || costLog2 < kMinCostLog2 || costLog2 > kMaxCostLog2)
        return std::nullopt;
    const QByteArray salt = Crypto::randomBytes(kScryptSaltSize);
    const QByteArray key = Crypto::scrypt(passphrase, salt, quint64(1) << costLog2, 8, 1, keySize);
    if (salt.size() != kScryptSaltSize || key.isEmpty())
        return std::nullopt;
    const std::optional<Crypto::SealedBox> box = Crypto::aesGcmSeal(key, rootKey, {}, wrapAad(epoch));
    if (!box)
        return std::nullopt;
    // 21 bytes: the magic in 0 to 3, the cost at 4, the salt from 5 on.
    QByteArray params = kWrapMagic;
    params.append(char(costLog2));
    params.append(salt);
    return CloudDatabase::WrappedKey{.epoch = epoch, .wrapped = box->combined(), .params = params};
}

std::optional<QByteArray> Keyring::unwrap(const CloudDatabase::WrappedKey &key, const QByteArray &passphrase)
{
    const QByteArray &params = key.params;
    if (params.size() != kWrapMagic.size() + 1 + kScryptSaltSize || !params.startsWith(kWrapMagic))
        return std::nullopt;
    const int costLog2 = int(quint8(params.at(kWrapMagic.size())));
    // The cost comes from the entry, so it is bounded before scrypt spends memory on it.
    if (costLog2 < kMinCostLog2 || costLog2 > kMaxCostLog2)
        return std::nullopt;
    const QByteArray salt = params.mid(kWrapMagic.size() + 1);
    const QByteArray wrappingKey = Crypto::scrypt(passphrase, salt, quint64(1) << costLog2, 8, 1, keySize);
    const std::optional<Crypto::SealedBox> box = Crypto::SealedBox::fromCombined(key.wrapped);
    if (wrappingKey.isEmpty() || !box)
        return std::nullopt;
    std::optional<QByteArray> root = Crypto::aesGcmOpen(wrappingKey, *box, wrapAad(key.epoch));
    if (!root || root->size() != keySize)
        return std::nullopt;
    return root;
}
