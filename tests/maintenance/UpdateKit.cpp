#include "tests/maintenance/UpdateKit.h"

#include "maintenance/UpdateTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

namespace UpdateKit {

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
    EVP_PKEY_get_raw_public_key(m_key->pkey, raw, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(raw), static_cast<int>(length)).toBase64());
}

QByteArray KeyPair::sign(const QByteArray &message) const
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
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
    ASSERT_EQ(archive_write_open_filename(out, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Member &m : members) {
        archive_entry *entry = archive_entry_new();
        const QByteArray name = m.path.toUtf8();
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
            archive_entry_set_perm(entry, 0755);
            break;
        case Member::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, target.constData());
            break;
        case Member::Kind::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, target.constData());
            break;
        }
        archive_write_header(out, entry);
        if (m.kind == Member::Kind::file && !m.content.isEmpty())
            archive_write_data(out, m.content.constData(), static_cast<size_t>(m.content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
}

QByteArray modelBytes()
{
    return QByteArray(4096, 'm');
}

QList<Member> tree(const QString &version, bool withModel, int exitCode)
{
    const QByteArray binary = "#!/bin/sh\n[ \"$1\" = --version ] && echo \"Norvane " + version.toUtf8() + "\"\nexit "
        + QByteArray::number(exitCode) + "\n";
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

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

void writeInstallation(const QString &folder, const QString &version, const QByteArray &model)
{
    for (const Member &m : tree(version)) {
        const QString path = QFileInfo(folder).absolutePath() + u'/' + m.path;
        if (m.kind == Member::Kind::folder) {
            QDir().mkpath(path);
        } else if (m.kind == Member::Kind::file) {
            put(path, m.content);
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

} // namespace UpdateKit
