#include "Core/sync/SyncIndexFile.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"

namespace SyncIndexFile {

QString path(const QString &fileName)
{
    return Storage::appSupportDirectory() + QLatin1Char('/') + fileName;
}

QJsonObject read(const QString &fileName)
{
    const FileIO::DataRead data = FileIO::readData(path(fileName), FileIO::jsonLimit);
    if (!data.ok())
        return {};
    return Json::parseObject(data.data).value_or(QJsonObject());
}

void write(const QString &fileName, const QJsonObject &object)
{
    (void)FileIO::writeData(path(fileName), Json::write(object));
}

void remove(const QString &fileName)
{
    (void)FileIO::removeFile(path(fileName));
}

} // namespace SyncIndexFile
