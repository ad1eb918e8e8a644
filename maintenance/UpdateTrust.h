#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What makes a downloaded update trustworthy: the maker's Ed25519 signature over the manifest,
// and the digests the signed manifest names.
namespace UpdateTrust {

// The signature (64 raw bytes) of `message` under the public key (32 raw bytes, given in
// base64). False for a key or signature of the wrong size.
[[nodiscard]] bool signatureValid(
    const QByteArray &message, const QByteArray &signature, const QString &publicKeyBase64);

// SHA-256 of a file, streamed in chunks of 1 MiB, as 64 lower-case hexadecimal characters;
// none when the file cannot be opened.
[[nodiscard]] std::optional<QString> sha256(const QString &path);
// The same over an open descriptor, read from where it stands to its end; none on a read error.
[[nodiscard]] std::optional<QString> sha256(int fd);

// The two digests are the same, whatever the case of their letters.
[[nodiscard]] bool sameDigest(const QString &computed, const QString &expected);

} // namespace UpdateTrust
