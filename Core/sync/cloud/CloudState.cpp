#include "Core/sync/cloud/CloudState.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kVersion = 1;

QString kindText(PendingRecordZoneChange::Kind kind)
{
    return kind == PendingRecordZoneChange::Kind::saveRecord ? QStringLiteral("save") : QStringLiteral("delete");
}

} // namespace

QString CloudState::key(const PendingRecordZoneChange &change)
{
    return change.id.zone + QLatin1Char('\n') + change.id.name;
}

void CloudState::changed()
{
    if (m_onChange)
        m_onChange();
}

void CloudState::add(const QList<PendingRecordZoneChange> &changes)
{
    bool any = false;
    for (const PendingRecordZoneChange &change : changes) {
        if (m_pending.contains(change))
            continue;
        const PendingRecordZoneChange opposite{change.kind == PendingRecordZoneChange::Kind::saveRecord
                ? PendingRecordZoneChange::Kind::deleteRecord
                : PendingRecordZoneChange::Kind::saveRecord,
            change.id};
        m_pending.removeAll(opposite);
        m_operations.remove(key(change));
        m_pending.append(change);
        any = true;
    }
    if (any)
        changed();
}

void CloudState::remove(const QList<PendingRecordZoneChange> &changes)
{
    bool any = false;
    for (const PendingRecordZoneChange &change : changes) {
        if (m_pending.removeAll(change) > 0) {
            m_operations.remove(key(change));
            any = true;
        }
    }
    if (any)
        changed();
}

void CloudState::add(const QList<PendingDatabaseChange> &changes)
{
    bool any = false;
    for (const PendingDatabaseChange &change : changes) {
        if (m_pendingDatabase.contains(change))
            continue;
        m_pendingDatabase.removeAll(PendingDatabaseChange{change.kind == PendingDatabaseChange::Kind::saveZone
                ? PendingDatabaseChange::Kind::deleteZone
                : PendingDatabaseChange::Kind::saveZone,
            change.zone});
        m_pendingDatabase.append(change);
        any = true;
    }
    if (any)
        changed();
}

void CloudState::remove(const QList<PendingDatabaseChange> &changes)
{
    bool any = false;
    for (const PendingDatabaseChange &change : changes)
        any = m_pendingDatabase.removeAll(change) > 0 || any;
    if (any)
        changed();
}

void CloudState::setAccount(const QString &account)
{
    if (m_account == account)
        return;
    m_account = account;
    changed();
}

void CloudState::setDatabaseToken(qint64 token)
{
    if (m_databaseToken == token)
        return;
    m_databaseToken = token;
    changed();
}

void CloudState::setZoneToken(const QString &zone, qint64 token)
{
    if (m_zoneTokens.value(zone, -1) == token)
        return;
    m_zoneTokens.insert(zone, token);
    changed();
}

bool CloudState::hadZone(const QString &zone) const
{
    if (m_zoneTokens.value(zone) > 0)
        return true;
    return std::any_of(m_known.constBegin(), m_known.constEnd(), [&](const Known &known) {
        return known.zone == zone;
    });
}

void CloudState::forgetZone(const QString &zone)
{
    bool changedAny = m_zoneTokens.remove(zone) > 0;
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->zone == zone) {
            it = m_known.erase(it);
            changedAny = true;
        } else {
            ++it;
        }
    }
    if (changedAny)
        changed();
}

std::optional<CloudState::Operation> CloudState::operation(const QString &key) const
{
    const auto it = m_operations.constFind(key);
    return it == m_operations.constEnd() ? std::nullopt : std::optional<Operation>(*it);
}

void CloudState::setOperation(const QString &key, const Operation &operation)
{
    m_operations.insert(key, operation);
    changed();
}

std::optional<CloudState::Known> CloudState::known(const QByteArray &rid) const
{
    const auto it = m_known.constFind(rid);
    return it == m_known.constEnd() ? std::nullopt : std::optional<Known>(*it);
}

void CloudState::setKnown(const QByteArray &rid, const Known &known)
{
    const auto it = m_known.constFind(rid);
    if (it != m_known.constEnd() && it->zone == known.zone && it->name == known.name && it->type == known.type)
        return;
    m_known.insert(rid, known);
    changed();
}

void CloudState::forget(const QByteArray &rid)
{
    if (m_known.remove(rid) > 0)
        changed();
}

void CloudState::resetForAccount(const QString &account)
{
    m_account = account;
    m_databaseToken = 0;
    m_zoneTokens.clear();
    m_operations.clear();
    m_known.clear();
    changed();
}

QByteArray CloudState::serialization() const
{
    QJsonObject tokens;
    for (auto it = m_zoneTokens.constBegin(); it != m_zoneTokens.constEnd(); ++it)
        tokens.insert(it.key(), QString::number(it.value()));
    QJsonArray pending;
    for (const PendingRecordZoneChange &change : m_pending)
        pending.append(QJsonArray{kindText(change.kind), change.id.zone, change.id.name});
    QJsonArray pendingDatabase;
    for (const PendingDatabaseChange &change : m_pendingDatabase)
        pendingDatabase.append(QJsonArray{
            change.kind == PendingDatabaseChange::Kind::saveZone ? QStringLiteral("save") : QStringLiteral("delete"),
            change.zone});
    QJsonObject operations;
    for (auto it = m_operations.constBegin(); it != m_operations.constEnd(); ++it)
        operations.insert(it.key(),
            QJsonArray{QString::fromLatin1(it->op.toHex()),
                QString::fromLatin1(it->digest.toHex()),
                QString::number(it->version)});
    QJsonObject known;
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it)
        known.insert(QString::fromLatin1(it.key().toHex()), QJsonArray{it->zone, it->name, it->type});
    const QJsonObject object{{QStringLiteral("version"), kVersion},
        {QStringLiteral("account"), m_account},
        {QStringLiteral("databaseToken"), QString::number(m_databaseToken)},
        {QStringLiteral("zoneTokens"), tokens},
        {QStringLiteral("pending"), pending},
        {QStringLiteral("pendingDatabase"), pendingDatabase},
        {QStringLiteral("operations"), operations},
        {QStringLiteral("known"), known}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CloudState> CloudState::fromSerialization(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("version")).toInt() != kVersion)
        return std::nullopt;
    CloudState state;
    state.m_account = object.value(QStringLiteral("account")).toString();
    state.m_databaseToken = object.value(QStringLiteral("databaseToken")).toString().toLongLong();
    const QJsonObject tokens = object.value(QStringLiteral("zoneTokens")).toObject();
    for (auto it = tokens.constBegin(); it != tokens.constEnd(); ++it)
        state.m_zoneTokens.insert(it.key(), it.value().toString().toLongLong());
    for (const QJsonValue &value : object.value(QStringLiteral("pending")).toArray()) {
        const QJsonArray entry = value.toArray();
        if (entry.size() != 3)
            return std::nullopt;
        const QString kind = entry.at(0).toString();
        if (kind != u"save" && kind != u"delete")
            return std::nullopt;
        state.m_pending.append(
            {kind == u"save" ? PendingRecordZoneChange::Kind::saveRecord : PendingRecordZoneChange::Kind::deleteRecord,
                SyncRecordID{.zone = entry.at(1).toString(), .name = entry.at(2).toString()}});
    }
    for (const QJsonValue &value : object.value(QStringLiteral("pendingDatabase")).toArray()) {
        const QJsonArray entry = value.toArray();
        if (entry.size() != 2)
            return std::nullopt;
        state.m_pendingDatabase.append({entry.at(0).toString() == u"save" ? PendingDatabaseChange::Kind::saveZone
                                                                          : PendingDatabaseChange::Kind::deleteZone,
            entry.at(1).toString()});
    }
    const QJsonObject operations = object.value(QStringLiteral("operations")).toObject();
    for (auto it = operations.constBegin(); it != operations.constEnd(); ++it) {
        const QJsonArray entry = it.value().toArray();
        state.m_operations.insert(it.key(),
            Operation{.op = QByteArray::fromHex(entry.at(0).toString().toLatin1()),
                .digest = QByteArray::fromHex(entry.at(1).toString().toLatin1()),
                .version = entry.at(2).toString().toLongLong()});
    }
    const QJsonObject known = object.value(QStringLiteral("known")).toObject();
    for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
        const QJsonArray entry = it.value().toArray();
        state.m_known.insert(QByteArray::fromHex(it.key().toLatin1()),
            Known{.zone = entry.at(0).toString(), .name = entry.at(1).toString(), .type = entry.at(2).toString()});
    }
    return state;
}
