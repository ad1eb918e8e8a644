/*
 * Keeps the map of damaged records in the defaults and nowhere else. Each call reads the stored
 * dictionary again, so no copy in memory can go stale; mark and clear read the whole map, change
 * one entry and write it all back through store.
 */
#include "Core/sync/SyncDamaged.h"

#include "Core/base/Defaults.h"

#include <QVariantMap>

namespace {

const QString kDamaged = QStringLiteral("syncDamagedRecords");

} // namespace

SyncDamaged::SyncDamaged(Defaults &defaults)
    : m_defaults(defaults)
{
}

// Entries with an empty name or a tag that is not a number are skipped, and the next store drops
// them for good.
QMap<QString, qint64> SyncDamaged::all() const
{
    QMap<QString, qint64> damaged;
    const QVariantMap stored = m_defaults.dictionary(kDamaged).value_or(QVariantMap());
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        bool ok = false;
        const qint64 tag = it.value().toLongLong(&ok);
        if (ok && !it.key().isEmpty())
            damaged.insert(it.key(), tag);
    }
    return damaged;
}

bool SyncDamaged::contains(const QString &recordName) const
{
    return all().contains(recordName);
}

bool SyncDamaged::mark(const QString &recordName, qint64 serverTag)
{
    QMap<QString, qint64> damaged = all();
    // The default -1 stands for a record that is not marked. A record marked with tag 7 gives
    // false for 7 again, while 9 replaces the tag and gives true.
    if (damaged.value(recordName, -1) == serverTag)
        return false;
    damaged.insert(recordName, serverTag);
    store(damaged);
    return true;
}

bool SyncDamaged::clear(const QString &recordName)
{
    QMap<QString, qint64> damaged = all();
    if (damaged.remove(recordName) == 0)
        return false;
    store(damaged);
    return true;
}

// Looks at the key itself and not at all(), so a stored value with no usable entry is removed too.
bool SyncDamaged::clearAll()
{
    if (!m_defaults.contains(kDamaged))
        return false;
    m_defaults.remove(kDamaged);
    return true;
}

void SyncDamaged::store(const QMap<QString, qint64> &damaged)
{
    // An empty map removes the key, so after the last clear clearAll finds nothing and returns
    // false.
    if (damaged.isEmpty()) {
        m_defaults.remove(kDamaged);
        return;
    }
    QVariantMap stored;
    for (auto it = damaged.constBegin(); it != damaged.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    m_defaults.set(kDamaged, stored);
}
