/*
 * Converts between the stored JSON object and the groups in memory, and judges whether existing
 * bytes may be overwritten. Parsing is all or nothing, while the damage test asks only whether the
 * bytes are JSON, so a file can give no groups and still be replaceable.
 */
#include "Core/store/PersonGroupsFile.h"

#include "Core/base/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace PersonGroupsFile {

Groups parse(const QByteArray &bytes)
{
    const std::optional<QJsonObject> object = Json::parseObject(bytes);
    if (!object)
        return {};
    Groups groups;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        // One wrong value empties the whole result: {"Ann": ["A"], "Bob": 3} gives no groups, not
        // Ann's alone.
        if (!it.value().isArray())
            return {};
        QStringList variants;
        for (const QJsonValue &variant : it.value().toArray()) {
            if (!variant.isString())
                return {};
            variants.append(variant.toString());
        }
        groups.insert(it.key(), variants);
    }
    return groups;
}

bool isDamaged(const FileIO::DataRead &read)
{
    if (read.status == FileIO::ReadStatus::missing)
        return false;
    if (!read.ok())
        return true;
    // A readable JSON value of the wrong shape holds nothing we could keep and is replaced.
    QJsonParseError error;
    (void)QJsonDocument::fromJson(read.data, &error);
    if (error.error == QJsonParseError::NoError)
        return false;
    // A file of no bytes is blank too, since all_of over nothing is true.
    return !std::all_of(read.data.cbegin(), read.data.cend(), [](char c) { return QChar::isSpace(uchar(c)); });
}

QByteArray bytes(const Groups &groups)
{
    QJsonObject object;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        object.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return Json::write(object);
}

} // namespace PersonGroupsFile
