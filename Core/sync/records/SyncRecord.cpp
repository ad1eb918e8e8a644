/*
 * Converts a record's identity, type and system fields to a JSON object and back. systemJson()
 * leaves out empty or unset optional values, and fromSystemJson() gives them back as empty or
 * unset. Parent, typed fields, builtOnOlder and builtOn are not written, so a record read back has
 * their defaults.
 */
#include "Core/sync/records/SyncRecord.h"

#include "Core/base/Json.h"

#include <utility>

namespace {

const QString kZone = QStringLiteral("zone");
const QString kName = QStringLiteral("name");
const QString kType = QStringLiteral("type");
const QString kTag = QStringLiteral("tag");
const QString kCreated = QStringLiteral("created");
const QString kModified = QStringLiteral("modified");
const QString kModifiedBy = QStringLiteral("modifiedBy");

std::optional<QDateTime> dateFrom(const QJsonObject &object, const QString &key)
{
    const std::optional<qint64> ms = Json::integer(object, key);
    if (!ms)
        return std::nullopt;
    // Read as UTC whatever the local time zone: 1000 is one second past midnight on 1 January
    // 1970. A missing date stays none instead of becoming that midnight.
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

} // namespace

SyncRecord::SyncRecord(QString type, QString name)
    : m_type(std::move(type))
{
    // Only the name is set, so the zone keeps its default, kSyncZone.
    m_id.name = std::move(name);
}

QJsonObject SyncRecord::systemJson() const
{
    QJsonObject object{{kZone, m_id.zone}, {kName, m_id.name}, {kType, m_type}};
    if (!m_system.tag.isEmpty())
        object.insert(kTag, m_system.tag);
    if (m_system.created)
        object.insert(kCreated, m_system.created->toMSecsSinceEpoch());
    if (m_system.modified)
        object.insert(kModified, m_system.modified->toMSecsSinceEpoch());
    if (!m_system.modifiedBy.isEmpty())
        object.insert(kModifiedBy, m_system.modifiedBy);
    return object;
}

std::optional<SyncRecord> SyncRecord::fromSystemJson(const QJsonObject &object)
{
    const std::optional<QString> zone = Json::string(object, kZone);
    const std::optional<QString> name = Json::string(object, kName);
    const std::optional<QString> type = Json::string(object, kType);
    if (!zone || !name || !type)
        return std::nullopt;
    SyncRecord record(*type, *name);
    // The constructor left the default zone here, so the stored one must replace it.
    record.m_id.zone = *zone;
    record.m_system.tag = Json::string(object, kTag).value_or(QString());
    record.m_system.created = dateFrom(object, kCreated);
    record.m_system.modified = dateFrom(object, kModified);
    record.m_system.modifiedBy = Json::string(object, kModifiedBy).value_or(QString());
    return record;
}
