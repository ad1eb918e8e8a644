/*
 * Reads and writes the meta.json of a meeting folder without losing keys from a file it can't
 * understand. Both write paths take the folder's lock, load the current file, refuse if it is
 * damaged, and only then store. A missing or blank file counts as an empty object, and storing an
 * empty object removes the file.
 */
#include "Core/store/MetaFile.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <algorithm>
#include <iterator>

namespace {

void logRefused(const QString &folder)
{
    Log::line(Log::Area::sync,
        QStringLiteral("meta.json illeggibile in «%1»: scrittura rifiutata").arg(QFileInfo(folder).fileName()));
}

bool store(const QString &folder, const QJsonObject &object)
{
    const QString file = MetaFile::path(folder);
    // With nothing to keep, an already missing file counts as success.
    if (object.isEmpty())
        return !FileIO::exists(file) || (FileIO::mayWrite(file) && QFile::remove(file));
    const std::expected<void, QString> written = FileIO::writeData(file, MetaFile::bytes(object));
    if (!written)
        Log::line(Log::Area::norvane, QStringLiteral("meta.json non scritto: %1").arg(written.error()));
    return written.has_value();
}

} // namespace

namespace MetaFile {

QString path(const QString &folder)
{
    return folder + QStringLiteral("/meta.json");
}

std::expected<QJsonObject, LoadError> load(const QString &folder)
{
    const FileIO::DataRead read = FileIO::readData(path(folder), FileIO::jsonLimit);
    if (read.status == FileIO::ReadStatus::missing)
        return QJsonObject();
    if (!read.ok())
        return std::unexpected(LoadError::damaged);
    // Qt's JSON parser rejects bytes that are not UTF-8, so parsing is the whole test.
    if (std::optional<QJsonObject> object = Json::parseObject(read.data))
        return *object;
    // An empty file holds no keys that a writer could lose.
    if (std::all_of(read.data.cbegin(), read.data.cend(), [](char c) { return QChar::isSpace(uchar(c)); }))
        return QJsonObject();
    return std::unexpected(LoadError::damaged);
}

// Damage looks like an empty object here, so the result must not be edited and written back;
// update() is for that.
QJsonObject read(const QString &folder)
{
    return load(folder).value_or(QJsonObject());
}

QByteArray bytes(const QJsonObject &object)
{
    Json::WriteOptions options;
    // A value such as a/b is written as a\/b, which JSON parsers read as the same text.
    options.escapeSlash = true;
    return Json::write(object, options);
}

// The hash of the path picks the lock: a hash of 130 gives 130 % 64 = 2. These mutexes are not
// recursive, so a thread holding one must not call write() or update() for a folder that maps to
// the same lock.
std::unique_lock<std::mutex> lockFor(const QString &folder)
{
    // A few locks shared by every folder: two folders that share one only wait for each other.
    static std::mutex locks[64];
    return std::unique_lock<std::mutex>(locks[qHash(folder) % std::size(locks)]);
}

// Replaces the whole object; the load serves only to detect a damaged file.
bool write(const QString &folder, const QJsonObject &object)
{
    const std::unique_lock<std::mutex> turn = lockFor(folder);
    if (!load(folder)) {
        logRefused(folder);
        return false;
    }
    return store(folder, object);
}

// The lock is held from load to store, so concurrent updates can't overwrite each other's keys.
// The change function runs under it and must not write metadata itself. False can also mean that
// the function asked for no write.
bool update(const QString &folder, const std::function<bool(QJsonObject &)> &change)
{
    const std::unique_lock<std::mutex> turn = lockFor(folder);
    std::expected<QJsonObject, LoadError> object = load(folder);
    if (!object) {
        logRefused(folder);
        return false;
    }
    if (!change(*object))
        return false;
    return store(folder, *object);
}

} // namespace MetaFile
