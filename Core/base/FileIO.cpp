#include "Core/base/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIO {

DataRead readData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        struct stat st {
        };
        const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        return {present ? ReadStatus::unreadable : ReadStatus::missing, {}};
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {ReadStatus::unreadable, {}};
    return {ReadStatus::ok, std::move(data)};
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

TextRead readText(const QString &path)
{
    DataRead raw = readData(path);
    if (!raw.ok())
        return {raw.status, {}};
    std::optional<QString> text = decodeUtf8(raw.data);
    if (!text)
        return {ReadStatus::unreadable, {}};
    return {ReadStatus::ok, std::move(*text)};
}

std::optional<QString> textOrNone(const QString &path)
{
    TextRead read = readText(path);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.text);
}

std::expected<void, QString> writeData(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    if (file.write(data) != data.size() || !file.flush()) {
        QString error = file.errorString();
        file.cancelWriting();
        return std::unexpected(error);
    }
    // The rename is atomic; syncing first means a crash never leaves an empty file behind it.
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return std::unexpected(QStringLiteral("fsync failed"));
    }
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

std::expected<void, QString> writeText(const QString &path, const QString &text)
{
    return writeData(path, text.toUtf8());
}

bool exists(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

namespace {

bool removeAt(int parentFd, const char *name)
{
    struct stat st {
    };
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0;
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (dirent *entry = ::readdir(dir)) {
        const char *child = entry->d_name;
        if ((child[0] == '.' && child[1] == 0) || (child[0] == '.' && child[1] == '.' && child[2] == 0))
            continue;
        ok = removeAt(fd, child) && ok;
    }
    ::closedir(dir);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}

} // namespace

bool removeTree(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(QDir::cleanPath(path));
    return removeAt(AT_FDCWD, encoded.constData());
}

} // namespace FileIO
