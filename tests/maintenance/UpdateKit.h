#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Update packages and signatures made by the test: an Ed25519 key pair, tar.xz archives with
// whatever members a case needs, and installations whose "bin/norvane" answers "--version".
namespace UpdateKit {

class KeyPair
{
public:
    KeyPair();
    ~KeyPair();
    KeyPair(const KeyPair &) = delete;
    KeyPair &operator=(const KeyPair &) = delete;

    [[nodiscard]] QString publicKeyBase64() const;
    [[nodiscard]] QByteArray sign(const QByteArray &message) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

struct Member {
    enum class Kind { file, folder, symlink, hardlink };
    QString path;
    Kind kind = Kind::file;
    QByteArray content; // a file's bytes
    QString target; // a link's target
    int mode = 0644;
};

// A tar.xz archive of exactly these members.
void writeArchive(const QString &path, const QList<Member> &members);
// The members of an installation tree "Norvane/…" whose binary prints "Norvane <version>";
// `exitCode` lets a probe fail.
QList<Member> tree(const QString &version, bool withModel = false, int exitCode = 0);
// The same tree written as a folder (an installation to update).
void writeInstallation(const QString &folder, const QString &version, const QByteArray &model = "MODEL");

[[nodiscard]] QString sha256(const QString &path);
[[nodiscard]] QByteArray modelBytes();

} // namespace UpdateKit
