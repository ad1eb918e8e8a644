#include "Core/store/LibraryFolders.h"

#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/files/Storage.h"
#include "platform/crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

QString madeDir(const QString &name)
{
    const QString path = Storage::recordingsDirectory() + u'/' + name;
    (void)QDir().mkpath(path);
    return path;
}

} // namespace

namespace LibraryFolders {

QString trashDir()
{
    return madeDir(QStringLiteral("_Cestino"));
}

QString taccuinoDir()
{
    return madeDir(QStringLiteral("_Taccuino"));
}

bool moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: plain rename would replace an empty folder.
    if (FileIO::exists(to))
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

bool moveReplacing(const QString &from, const QString &to)
{
    if (!FileIO::exists(to))
        return moveNoReplace(from, to);

    const QFileInfo target(to);
    const QString aside = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".replaced-") + QString::fromLatin1(Crypto::randomBytes(6).toHex());
    if (!moveNoReplace(to, aside))
        return false;
    if (!moveNoReplace(from, to)) {
        (void)moveNoReplace(aside, to);
        return false;
    }
    (void)FileIO::removeTree(aside);
    return true;
}

QString freeMeetingName(QDateTime &time)
{
    const QStringList parents{Storage::recordingsDirectory(), trashDir(), taccuinoDir()};
    const auto taken = [&parents](const QString &name) {
        return std::any_of(parents.cbegin(), parents.cend(), [&name](const QString &parent) {
            return FileIO::exists(parent + u'/' + name);
        });
    };
    QString name = Dates::folderID(time);
    while (taken(name)) {
        time = time.addSecs(1);
        name = Dates::folderID(time);
    }
    return name;
}

} // namespace LibraryFolders
