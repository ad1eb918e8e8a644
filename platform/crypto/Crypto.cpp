/*
 * Wraps OpenSSL's hashing, MAC, authenticated encryption and key derivation so that callers deal
 * in QByteArray. Failure comes back as an empty array or as nullopt, without a reason. The digest,
 * the cipher and an HMAC context are set up on first use and shared, while each thread also keeps
 * its last keyed HMAC context. Sealing and opening share one update helper but handle the tag in a
 * different order: sealing reads it after the final call, opening sets it before.
 */
#include "platform/crypto/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace Crypto {

namespace {

constexpr int aesKeySize = 32;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX *ctx) const { EVP_MAC_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using MacCtx = std::unique_ptr<EVP_MAC_CTX, MacCtxFree>;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// data() detaches an array that shares its buffer, so writing here leaves other copies alone. Take
// the pointer after the last resize, which may move the buffer.
unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// The EVP update calls take int lengths: feed larger inputs in pieces.
constexpr qsizetype chunkSize = qsizetype(1) << 30;

// Empty data makes no call and counts as success. 2.5 GiB goes in as three pieces, at offsets 0, 1
// GiB and 2 GiB, the last of 0.5 GiB; each length fits an int.
template <typename Update> bool feedInChunks(const QByteArray &data, Update update)
{
    for (qsizetype offset = 0; offset < data.size(); offset += chunkSize) {
        const int length = static_cast<int>(std::min(chunkSize, data.size() - offset));
        if (!update(bytes(data) + offset, length, offset))
            return false;
    }
    return true;
}

// Runs the GCM cipher over `input` into `output` (same size), with the AAD first.
bool gcmUpdate(EVP_CIPHER_CTX *ctx, bool encrypt, const QByteArray &aad, const QByteArray &input, QByteArray &output)
{
    auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    // A null output pointer tells OpenSSL that these bytes are additional data: authenticated, not
    // encrypted.
    const bool aadOk = feedInChunks(aad, [&](const unsigned char *in, int length, qsizetype) {
        int written = 0;
        return update(ctx, nullptr, &written, in, length) == 1;
    });
    if (!aadOk)
        return false;
    output.resize(input.size());
    // GCM works as a stream, so each piece yields as many bytes as it takes, and the input offset
    // is also the output offset.
    return feedInChunks(input, [&](const unsigned char *in, int length, qsizetype offset) {
        int written = 0;
        return update(ctx, bytes(output) + offset, &written, in, length) == 1 && written == length;
    });
}

// OpenSSL looks an algorithm up by name under a lock at every implicit use: each is fetched once
// and kept for the process (shared by threads, never freed, so no exit order to mind).
const EVP_MD *sha256Digest()
{
    static EVP_MD *const digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return digest;
}

const EVP_CIPHER *aes256Gcm()
{
    static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

// An HMAC context with its digest chosen, keyed once so that it copies whole: each MAC starts
// from a copy of it under its own key.
const EVP_MAC_CTX *hmacSha256Prototype()
{
    // Runs once, even when several threads arrive together. A failure is kept too: the pointer
    // stays null and hmacSha256 returns empty from then on.
    static EVP_MAC_CTX *const prototype = [] {
        EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (!mac)
            return static_cast<EVP_MAC_CTX *>(nullptr);
        EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
        // The context holds its own reference to the algorithm, so this one can go.
        EVP_MAC_free(mac);
        char digestName[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
            OSSL_PARAM_construct_end(),
        };
        const unsigned char placeholder[32] = {};
        if (ctx && EVP_MAC_init(ctx, placeholder, sizeof placeholder, params) != 1) {
            EVP_MAC_CTX_free(ctx);
            ctx = nullptr;
        }
        return ctx;
    }();
    return prototype;
}

} // namespace

QByteArray sha256(const QByteArray &data)
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), bytes(digest), &length, sha256Digest(), nullptr)
        != 1)
        return {};
    digest.resize(static_cast<qsizetype>(length));
    return digest;
}

Sha256::Sha256()
    : m_ctx(EVP_MD_CTX_new())
{
    // The flag covers a null context too, so addData and result need no check of their own.
    m_failed = !m_ctx || EVP_DigestInit_ex(m_ctx, sha256Digest(), nullptr) != 1;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_ctx);
}

void Sha256::addData(const char *data, qsizetype size)
{
    if (m_failed || size <= 0)
        return;
    // One failed update spoils the whole digest: the flag stays set and result() returns empty.
    m_failed = EVP_DigestUpdate(m_ctx, data, static_cast<size_t>(size)) != 1;
}

QByteArray Sha256::result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (m_failed || EVP_DigestFinal_ex(m_ctx, bytes(digest), &length) != 1)
        return {};
    m_failed = true; // finished: nothing more goes in
    digest.resize(static_cast<qsizetype>(length));
    return digest;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    // One key MACs many ids in a row: each thread keeps its last keyed context and starts it
    // again under the same key, without copying a context or deriving the pads each time.
    struct Keyed {
        QByteArray key;
        MacCtx ctx;
    };
    thread_local Keyed keyed;
    if (keyed.ctx && !key.isEmpty() && keyed.key == key) {
        // A null key restarts the MAC under the key already held, which also drops any state left
        // by an earlier call that failed midway.
        if (EVP_MAC_init(keyed.ctx.get(), nullptr, 0, nullptr) != 1) {
            keyed.ctx.reset();
            return {};
        }
    } else {
        const EVP_MAC_CTX *prototype = hmacSha256Prototype();
        if (!prototype)
            return {};
        // Clear the remembered key before the context is replaced, and store the new one only
        // after the init succeeds, so that key and context never disagree.
        keyed.key.clear();
        keyed.ctx.reset(EVP_MAC_CTX_dup(prototype));
        if (!keyed.ctx)
            return {};
        // A null key means "keep the previous key" to OpenSSL and fails on a fresh context: pass a real pointer.
        static const unsigned char emptyKey = 0;
        const unsigned char *keyBytes = key.isEmpty() ? &emptyKey : bytes(key);
        if (EVP_MAC_init(keyed.ctx.get(), keyBytes, static_cast<size_t>(key.size()), nullptr) != 1) {
            keyed.ctx.reset();
            return {};
        }
        keyed.key = key;
    }
    EVP_MAC_CTX *const ctx = keyed.ctx.get();
    if (EVP_MAC_update(ctx, bytes(data), static_cast<size_t>(data.size())) != 1)
        return {};
    QByteArray out(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    size_t length = 0;
    if (EVP_MAC_final(ctx, bytes(out), &length, static_cast<size_t>(out.size())) != 1)
        return {};
    out.resize(static_cast<qsizetype>(length));
    return out;
}

QByteArray randomBytes(int count)
{
    if (count <= 0)
        return {};
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(bytes(out), count) != 1)
        return {};
    return out;
}

std::optional<SealedBox> SealedBox::fromCombined(const QByteArray &combined)
{
    // The shortest valid form is 28 bytes, a nonce and a tag around an empty ciphertext. Of 40
    // bytes, 0 to 11 are the nonce, 12 to 23 the ciphertext and 24 to 39 the tag.
    if (combined.size() < gcmNonceSize + gcmTagSize)
        return std::nullopt;
    SealedBox box;
    box.nonce = combined.left(gcmNonceSize);
    box.ciphertext = combined.mid(gcmNonceSize, combined.size() - gcmNonceSize - gcmTagSize);
    box.tag = combined.right(gcmTagSize);
    return box;
}

std::optional<SealedBox> aesGcmSeal(
    const QByteArray &key, const QByteArray &plaintext, const QByteArray &nonce, const QByteArray &aad)
{
    // The init call reads 32 key bytes through a bare pointer, so the size has to be checked
    // first.
    if (key.size() != aesKeySize)
        return std::nullopt;
    if (!nonce.isEmpty() && nonce.size() != gcmNonceSize)
        return std::nullopt;

    SealedBox box;
    // A caller that passes its own nonce must never repeat it under the same key, or GCM loses
    // both secrecy and authenticity.
    box.nonce = nonce.isEmpty() ? randomBytes(gcmNonceSize) : nonce;
    // Catches a failed random generator, which hands back an empty array.
    if (box.nonce.size() != gcmNonceSize)
        return std::nullopt;

    const CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    // The default GCM IV length is 12 bytes, which is the nonce size.
    if (EVP_EncryptInit_ex(ctx.get(), aes256Gcm(), nullptr, bytes(key), bytes(box.nonce)) != 1)
        return std::nullopt;
    if (!gcmUpdate(ctx.get(), true, aad, plaintext, box.ciphertext))
        return std::nullopt;
    // GCM adds no padding, so the final call writes nothing; it completes the tag, which can be
    // read only afterwards.
    unsigned char last[16];
    int written = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), last, &written) != 1 || written != 0)
        return std::nullopt;
    box.tag = QByteArray(gcmTagSize, Qt::Uninitialized);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, gcmTagSize, box.tag.data()) != 1)
        return std::nullopt;
    return box;
}

std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const SealedBox &box, const QByteArray &aad)
{
    if (key.size() != aesKeySize || box.nonce.size() != gcmNonceSize || box.tag.size() != gcmTagSize)
        return std::nullopt;

    const CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    if (EVP_DecryptInit_ex(ctx.get(), aes256Gcm(), nullptr, bytes(key), bytes(box.nonce)) != 1)
        return std::nullopt;
    // These bytes are unverified until the final call has compared the tags, so they leave this
    // function only after it succeeds.
    QByteArray plaintext;
    if (!gcmUpdate(ctx.get(), false, aad, box.ciphertext, plaintext))
        return std::nullopt;
    // OpenSSL reads the expected tag from a non-const buffer but does not change it.
    QByteArray tag = box.tag;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, gcmTagSize, tag.data()) != 1)
        return std::nullopt;
    unsigned char last[16];
    int written = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), last, &written) != 1 || written != 0)
        return std::nullopt;
    return plaintext;
}

QByteArray hkdfSha256(const QByteArray &key, const QByteArray &salt, const QByteArray &info, int length)
{
    // HKDF yields at most 255 blocks of one 32-byte digest each, 8160 bytes in all.
    if (length <= 0 || length > 255 * 32)
        return {};
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    if (!kdf)
        return {};
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
    if (!ctx)
        return {};
    char digest[] = "SHA256";
    // OSSL_PARAM takes non-const pointers and stores them without copying the data, so these
    // copies must outlive the derive call.
    QByteArray keyCopy = key;
    QByteArray saltCopy = salt;
    QByteArray infoCopy = info;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, keyCopy.data(), size_t(keyCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, Qt::Uninitialized);
    if (EVP_KDF_derive(ctx.get(), bytes(out), size_t(length), params) != 1)
        return {};
    return out;
}

QByteArray scrypt(const QByteArray &password, const QByteArray &salt, quint64 n, quint32 r, quint32 p, int length)
{
    // n & (n - 1) clears the lowest set bit, so from 2 up it is zero just for powers of two: 16384
    // & 16383 is 0, while 24 & 23 is 16 and is refused.
    if (length <= 0 || n < 2 || (n & (n - 1)) != 0 || r == 0 || p == 0)
        return {};
    // The memory scrypt needs (128·r·N for V, 128·r·p for B) and some room.
    const quint64 memory = 128ULL * r * (n + p + 2) + (quint64(1) << 20);
    QByteArray out(length, Qt::Uninitialized);
    // OpenSSL refuses to run when its need exceeds the limit passed. For n = 16384, r = 8 and p =
    // 1 the limit is 1024 * 16387 + 1048576 = 17828864 bytes.
    if (EVP_PBE_scrypt(password.constData(),
            size_t(password.size()),
            bytes(salt),
            size_t(salt.size()),
            n,
            r,
            p,
            memory,
            bytes(out),
            size_t(length))
        != 1)
        return {};
    return out;
}

} // namespace Crypto
