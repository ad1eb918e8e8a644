#pragma once

#include <QByteArray>
#include <QStringBuilder> // operator+ on QByteArray under QT_USE_QSTRINGBUILDER

#include <optional>

struct evp_md_ctx_st; // OpenSSL's EVP_MD_CTX

// SHA-256, HMAC-SHA256, AES-256-GCM and random bytes over OpenSSL libcrypto.
namespace Crypto {

[[nodiscard]] QByteArray sha256(const QByteArray &data);

// SHA-256 of data handed over in pieces: a file hashed while it is read, never held whole.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const QByteArray &piece) { addData(piece.constData(), piece.size()); }
    void addData(const char *data, qsizetype size);
    // The digest of everything added; empty when the hash failed. Ends the hash.
    [[nodiscard]] QByteArray result();

private:
    ::evp_md_ctx_st *m_ctx = nullptr;
    bool m_failed = false;
};
[[nodiscard]] QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);

// Cryptographically secure random bytes; empty on the (unexpected) failure of the generator.
[[nodiscard]] QByteArray randomBytes(int count);

inline constexpr int gcmNonceSize = 12;
inline constexpr int gcmTagSize = 16;

struct SealedBox {
    QByteArray nonce; // 12 bytes
    QByteArray ciphertext;
    QByteArray tag; // 16 bytes

    // The combined form: nonce, ciphertext, tag, with no header.
    QByteArray combined() const { return nonce + ciphertext + tag; }
    static std::optional<SealedBox> fromCombined(const QByteArray &combined);
};

// key: 32 bytes. A nonce is drawn at random unless given (12 bytes).
[[nodiscard]] std::optional<SealedBox> aesGcmSeal(
    const QByteArray &key, const QByteArray &plaintext, const QByteArray &nonce = {}, const QByteArray &aad = {});
// None when the key is not 32 bytes or authentication fails.
[[nodiscard]] std::optional<QByteArray> aesGcmOpen(
    const QByteArray &key, const SealedBox &box, const QByteArray &aad = {});

// HKDF-SHA256 (RFC 5869): `length` bytes from the key, salt and info; empty on failure.
[[nodiscard]] QByteArray hkdfSha256(const QByteArray &key, const QByteArray &salt, const QByteArray &info, int length);

// scrypt (RFC 7914): `length` bytes from the password and salt with cost n (a power of two),
// block size r and parallelism p; empty on failure (bad parameters, not enough memory).
[[nodiscard]] QByteArray scrypt(
    const QByteArray &password, const QByteArray &salt, quint64 n, quint32 r, quint32 p, int length);

} // namespace Crypto
