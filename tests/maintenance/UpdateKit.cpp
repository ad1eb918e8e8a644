/*
 * Produces what the updater tests feed on: key pairs, archives, file lists, installed trees, a
 * package server with an endless body and a small disk. One member list is the common source:
 * tree() makes it, writeArchive() packs it, files() and filesJson() describe it, and
 * writeInstallation() lays a tree out on disk, so package and list agree until a test changes one
 * side. The server works through signal handlers, so it answers while the caller runs an event
 * loop. Helpers that assert return early on failure, but the calling test goes on.
 */
#include "tests/maintenance/UpdateKit.h"

#include "maintenance/UpdateTrust.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <sys/mount.h>

namespace UpdateKit {

// Owns the OpenSSL handle through a raw pointer; the KeyPair destructor frees it, and a second
// owner would free it twice.
struct KeyPair::Key {
    EVP_PKEY *pkey = nullptr;
};

KeyPair::KeyPair()
    : m_key(std::make_unique<Key>())
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &m_key->pkey);
    EVP_PKEY_CTX_free(ctx);
}

KeyPair::~KeyPair()
{
    EVP_PKEY_free(m_key->pkey);
}

QString KeyPair::publicKeyBase64() const
{
    unsigned char raw[32];
    size_t length = sizeof raw;
    // length goes in as the buffer's room and comes out as the bytes written: 32 for Ed25519, so
    // the base64 text has 44 characters.
    EVP_PKEY_get_raw_public_key(m_key->pkey, raw, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), static_cast<int>(length)).toBase64());
}

QByteArray KeyPair::sign(const QByteArray &message) const
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // The digest stays null because Ed25519 does its own hashing and signs the message in one
    // call; its raw signature is 64 bytes.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key->pkey);
    QByteArray signature(64, '\0');
    size_t length = 64;
    EVP_DigestSign(ctx,
        reinterpret_cast<unsigned char *>(signature.data()),
        &length,
        reinterpret_cast<const unsigned char *>(message.constData()),
        static_cast<size_t>(message.size()));
    EVP_MD_CTX_free(ctx);
    return signature;
}

void writeArchive(const QString &path, const QList<Member> &members)
{
    archive *out = archive_write_new();
    archive_write_add_filter_xz(out);
    archive_write_set_format_pax_restricted(out);
    // Filter and format must be chosen before the open, which starts writing with them.
    ASSERT_EQ(archive_write_open_filename(out, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Member &m : members) {
        archive_entry *entry = archive_entry_new();
        const QByteArray name = m.path.toUtf8();
        // Names go in as the case spells them, ".." and a leading slash included.
        archive_entry_set_pathname(entry, name.constData());
        archive_entry_set_perm(entry, static_cast<mode_t>(m.mode));
        const QByteArray target = m.target.toUtf8();
        switch (m.kind) {
        case Member::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, m.content.size());
            break;
        case Member::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            // A folder left at the files' default mode is an ordinary 0755 one.
            archive_entry_set_perm(entry, static_cast<mode_t>(m.mode == 0644 ? 0755 : m.mode));
            break;
        case Member::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, target.constData());
            break;
        case Member::Kind::hardlink:
            // In tar a hard link is a regular entry naming another member, with no data of its
            // own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, target.constData());
            break;
        }
        archive_write_header(out, entry);
        if (m.kind == Member::Kind::file && !m.content.isEmpty())
            archive_write_data(out, m.content.constData(), static_cast<size_t>(m.content.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the compressor, so the file is complete
    // when this function returns.
    archive_write_close(out);
    archive_write_free(out);
}

QByteArray modelBytes()
{
    return QByteArray(4096, 'm');
}

QList<Member> tree(const QString &version, bool withModel, int exitCode)
{
    // The version is printed before the exit, so with exitCode 3 the answer is right and the
    // status alone tells the failure.
    const QByteArray binary = "#!/bin/sh\n[ \"$1\" = --version ] && echo \"Norvane " + version.toUtf8() + "\"\nexit "
        + QByteArray::number(exitCode) + "\n";
    // Folders come before their contents and the link after its target. Tests address the library
    // as index 7, so new members belong after it.
    QList<Member> members{
        {u"Norvane"_qs, Member::Kind::folder},
        {u"Norvane/bin"_qs, Member::Kind::folder},
        {u"Norvane/bin/norvane"_qs, Member::Kind::file, binary, {}, 0755},
        {u"Norvane/share"_qs, Member::Kind::folder},
        {u"Norvane/share/norvane"_qs, Member::Kind::folder},
        {u"Norvane/share/norvane/package.json"_qs, Member::Kind::file, "{\"version\":\"" + version.toUtf8() + "\"}"},
        {u"Norvane/lib"_qs, Member::Kind::folder},
        {u"Norvane/lib/libnorvane.so.1"_qs, Member::Kind::file, "LIB"},
        {u"Norvane/lib/libnorvane.so"_qs, Member::Kind::symlink, {}, u"libnorvane.so.1"_qs},
    };
    if (withModel) {
        members.append({u"Norvane/share/norvane/ggml-large-v3-turbo-q5_0.bin"_qs, Member::Kind::file, modelBytes()});
    }
    return members;
}

QList<UpdateInfo::File> files(const QList<Member> &members)
{
    QList<UpdateInfo::File> out;
    for (const Member &m : members) {
        // Skips the bare top folder, which has no slash, and members outside it.
        if (!m.path.startsWith(u"Norvane/"_qs))
            continue;
        UpdateInfo::File file;
        // Drops the eight characters of the prefix: "Norvane/lib/x" is listed as "lib/x".
        file.path = m.path.mid(8);
        switch (m.kind) {
        case Member::Kind::file:
        case Member::Kind::hardlink:
            file.type = UpdateInfo::File::Type::file;
            file.size = m.content.size();
            file.sha256 = QString::fromLatin1(QCryptographicHash::hash(m.content, QCryptographicHash::Sha256).toHex());
            break;
        case Member::Kind::folder:
            file.type = UpdateInfo::File::Type::folder;
            break;
        case Member::Kind::symlink:
            file.type = UpdateInfo::File::Type::link;
            file.target = m.target;
            break;
        }
        out.append(file);
    }
    return out;
}

QByteArray filesJson(const QList<UpdateInfo::File> &files)
{
    // Array order follows the list and Qt sorts an object's keys, so equal lists give equal bytes
    // to sign.
    QJsonArray list;
    for (const UpdateInfo::File &file : files) {
        QJsonObject entry{{u"path"_qs, file.path}};
        switch (file.type) {
        case UpdateInfo::File::Type::file:
            entry.insert(u"type"_qs, u"file"_qs);
            entry.insert(u"size"_qs, file.size);
            entry.insert(u"sha256"_qs, file.sha256);
            break;
        case UpdateInfo::File::Type::folder:
            entry.insert(u"type"_qs, u"dir"_qs);
            break;
        case UpdateInfo::File::Type::link:
            entry.insert(u"type"_qs, u"link"_qs);
            entry.insert(u"target"_qs, file.target);
            break;
        }
        list.append(entry);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Closes, and so flushes, on return: a program file cannot be executed while it is still open
    // for writing.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void writeInstallation(const QString &folder, const QString &version, const QByteArray &model)
{
    for (const Member &m : tree(version)) {
        const QString path = folder + m.path.mid(7); // "Norvane…" is the folder itself
        if (m.kind == Member::Kind::folder) {
            QDir().mkpath(path);
        } else if (m.kind == Member::Kind::file) {
            put(path, m.content);
            // Qt's hexadecimal permission flags, not octal: 0x7755 sets mode 0755 on each file
            // here, whatever the member's mode says.
            QFile::setPermissions(path, QFileDevice::Permissions(0x7755));
        } else if (m.kind == Member::Kind::symlink) {
            QFile::link(m.target, path);
        }
    }
    if (!model.isEmpty())
        put(folder + u"/share/norvane/ggml-large-v3-turbo-q5_0.bin"_qs, model);
}

QString sha256(const QString &path)
{
    return UpdateTrust::sha256(path).value_or(QString());
}

struct HostileServer::State {
    QTcpServer server;
    std::chrono::milliseconds dripEvery{0};
    int requests = 0;
    qint64 sent = 0;
};

HostileServer::HostileServer(std::chrono::milliseconds dripEvery)
    : m_state(std::make_unique<State>())
{
    m_state->dripEvery = dripEvery;
}

HostileServer::~HostileServer() = default;

bool HostileServer::start()
{
    State *state = m_state.get();
    QObject::connect(&state->server, &QTcpServer::newConnection, &state->server, [state] {
        while (QTcpSocket *socket = state->server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [state, socket] {
                // A request may arrive in pieces; the mark lets the first piece count and start
                // the timer, and later ones are just read away.
                const bool first = !socket->property("answered").toBool();
                socket->readAll();
                if (!first)
                    return;
                socket->setProperty("answered", true);
                ++state->requests;
                // With neither a length nor chunks announced, the body lasts until the connection
                // closes.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n");
                // Child of the socket, so the flow ends when the client disconnects and the socket
                // is deleted.
                auto *timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, socket, [state, socket] {
                    // Without a drip, a tick adds 64 KiB while fewer than 256 KiB wait, so less
                    // than 320 KiB is queued on a socket.
                    if (state->dripEvery.count() > 0) {
                        state->sent += socket->write("x");
                    } else if (socket->bytesToWrite() < (1 << 18)) {
                        // Only what the reader takes: the server's own memory stays small.
                        state->sent += socket->write(QByteArray(1 << 16, 'x'));
                    }
                });
                timer->start(state->dripEvery.count() > 0 ? state->dripEvery : std::chrono::milliseconds(1));
            });
        }
    });
    // No port is given: the system picks a free one, which url() reads back, so start() must come
    // first.
    return state->server.listen(QHostAddress::LocalHost);
}

QString HostileServer::url(const QString &path) const
{
    return u"http://127.0.0.1:%1%2"_qs.arg(m_state->server.serverPort()).arg(path);
}

int HostileServer::requests() const
{
    return m_state->requests;
}

qint64 HostileServer::sent() const
{
    return m_state->sent;
}

bool mountTmpfs(const QString &folder, qint64 bytes)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    // MS_NOEXEC is left out because tests run binaries from this mount.
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        == 0;
}

// Detaches lazily, so it works even while a file on the mount is still open.
void unmount(const QString &folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

} // namespace UpdateKit
