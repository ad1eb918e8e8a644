#include "Core/store/RenameJournal.h"

#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/files/Storage.h"

#include <QFile>
#include <QJsonObject>

namespace RenameJournal {

QString path()
{
    return Storage::recordingsDirectory() + QStringLiteral("/_renaming.json");
}

bool begin(const Entry &entry)
{
    const QJsonObject object{{QStringLiteral("from"), entry.from}, {QStringLiteral("to"), entry.to}};
    const std::expected<void, QString> written = FileIO::writeData(path(), Json::write(object));
    if (!written)
        Log::line(Log::Area::norvane,
            QStringLiteral("rinomina del progetto «%1» non iniziata: %2").arg(entry.from, written.error()));
    return written.has_value();
}

std::optional<Entry> pending()
{
    const FileIO::DataRead read = FileIO::readData(path(), FileIO::jsonLimit);
    if (!read.ok())
        return std::nullopt;
    const std::optional<QJsonObject> object = Json::parseObject(read.data);
    const std::optional<QString> from = object ? Json::string(*object, QStringLiteral("from")) : std::nullopt;
    const std::optional<QString> to = object ? Json::string(*object, QStringLiteral("to")) : std::nullopt;
    if (!from || !to || from->isEmpty() || to->isEmpty())
        return std::nullopt;
    return Entry{*from, *to};
}

void finish()
{
    const QString file = path();
    if (FileIO::exists(file) && FileIO::mayWrite(file))
        (void)QFile::remove(file);
}

} // namespace RenameJournal
