/*
 * Reads a whole file within a size limit and parses it, giving nothing when either step fails.
 */
#include "Core/sync/SyncIndexFile.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"

namespace SyncIndexFile {

std::optional<QJsonObject> read(const QString &path, qint64 limit)
{
    const FileIO::DataRead data = FileIO::readData(path, limit);
    if (!data.ok())
        return std::nullopt;
    return Json::parseObject(data.data);
}

} // namespace SyncIndexFile
