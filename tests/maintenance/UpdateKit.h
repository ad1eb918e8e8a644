#pragma once

#include "maintenance/UpdateInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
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
// The signed list of these members, as scripts/package writes it: everything below "Norvane/".
QList<UpdateInfo::File> files(const QList<Member> &members);
// The same list as the manifest's JSON array.
QByteArray filesJson(const QList<UpdateInfo::File> &files);
// The same tree written as a folder (an installation to update).
void writeInstallation(const QString &folder, const QString &version, const QByteArray &model = "MODEL");

[[nodiscard]] QString sha256(const QString &path);

// A package host on loopback that answers every request with 200 and a body that never ends:
// as fast as the connection takes it, or one byte per `dripEvery`.
class HostileServer
{
public:
    explicit HostileServer(std::chrono::milliseconds dripEvery = std::chrono::milliseconds(0));
    ~HostileServer();
    [[nodiscard]] bool start();
    [[nodiscard]] QString url(const QString &path) const;
    [[nodiscard]] int requests() const;
    [[nodiscard]] qint64 sent() const; // body bytes written to all connections

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Mounts a tmpfs of `bytes` at `folder` (made if missing); false where this process cannot mount.
[[nodiscard]] bool mountTmpfs(const QString &folder, qint64 bytes);
void unmount(const QString &folder);
[[nodiscard]] QByteArray modelBytes();

} // namespace UpdateKit
