#pragma once

#include "Core/ai/SecretBackend.h"

#include <QByteArray>
#include <QString>

// The key files: "<account with "/" as "_">.dat" in the "keys" folder of the application
// support folder, each one AES-256-GCM sealed box (12-byte nonce, ciphertext, 16-byte tag)
// under SHA-256(salt + machine id). The machine id is readable by every local user, so the
// files only keep keys from being read off a copied disk or backup; the Secret Service is
// preferred where the desktop offers one.
class SecretFileStore final : public SecretBackend
{
public:
    // An empty folder means the standard one, located (and created 0700) on every access.
    explicit SecretFileStore(QString folder = {}, QString machineIDPath = QStringLiteral("/etc/machine-id"));

    [[nodiscard]] bool save(const QString &secret, const QString &account) override;
    [[nodiscard]] std::optional<QString> load(const QString &account) override;
    [[nodiscard]] bool remove(const QString &account) override;

    [[nodiscard]] QString filePath(const QString &account) const;
    [[nodiscard]] static QString fileName(const QString &account);

    // The identifier the key is bound to; a fixed text when the machine's is unreadable.
    [[nodiscard]] QString machineID() const;
    [[nodiscard]] static QByteArray cryptoKey(const QString &machineID);

    static const QString salt;
    static const QString fallbackMachineID;

private:
    [[nodiscard]] std::optional<QString> baseDir() const;

    QString m_folder;
    QString m_machineIDPath;
};
