/*
 * Checks Ed25519 signatures and computes and compares SHA-256 digests through OpenSSL's EVP
 * interface. Both sha256 overloads share one streaming loop and differ in who closes the
 * descriptor and in how a read error counts. The OpenSSL objects sit in unique_ptrs, so every
 * early return frees them.
 */
#include "maintenance/UpdateTrust.h"

#include <QFile>

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

bool UpdateTrust::signatureValid(const QByteArray &message, const QByteArray &signature, const QString &publicKeyBase64)
{
    const QByteArray key = QByteArray::fromBase64(publicKeyBase64.trimmed().toLatin1());
    // Base64 decoding skips characters outside its alphabet, so the decoded length is what shows a
    // damaged key.
    if (key.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519,
        nullptr,
        reinterpret_cast<const unsigned char *>(key.constData()),
        static_cast<size_t>(key.size())));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 hashes the message itself; OpenSSL then
    // accepts only the one-shot verify below, not piecewise updates.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // OpenSSL answers 1 for a match and 0 or a negative number otherwise, so a plain truth test
    // would take an error for success.
    return EVP_DigestVerify(ctx.get(),
               reinterpret_cast<const unsigned char *>(signature.constData()),
               static_cast<size_t>(signature.size()),
               reinterpret_cast<const unsigned char *>(message.constData()),
               static_cast<size_t>(message.size()))
        == 1;
}

namespace {

// Reads to the end; with `strict`, a read error gives no digest.
std::optional<QString> digestOf(int fd, bool strict)
{
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    constexpr size_t chunk = 1 << 20;
    std::vector<unsigned char> buffer(chunk);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), chunk);
        // A signal interrupted the read before any byte arrived: nothing is lost, so it is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && strict)
            return std::nullopt;
        if (got <= 0)
            break; // the end, or a read error: what was read counts, as the digest of a short file
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return std::nullopt;
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), static_cast<int>(length)).toHex());
}

} // namespace

std::optional<QString> UpdateTrust::sha256(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QString> digest = digestOf(fd, false);
    ::close(fd);
    return digest;
}

std::optional<QString> UpdateTrust::sha256(int fd)
{
    // The caller keeps the descriptor open and finds it positioned at the end.
    return digestOf(fd, true);
}

bool UpdateTrust::sameDigest(const QString &computed, const QString &expected)
{
    // An empty expected digest matches nothing, so a manifest value that was absent and became an
    // empty string fails here.
    return !expected.isEmpty() && computed.compare(expected.trimmed(), Qt::CaseInsensitive) == 0;
}
