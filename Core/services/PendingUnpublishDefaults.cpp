/*
 * Remembers in the defaults which shares still have to be unpublished, so that a failed attempt
 * can be repeated later. The list of ids decides what is pending; a separate map adds a key for
 * those that have one. Nothing is cached: each call reads the stored values again, and `retry`
 * resolves the ids the service accepts.
 */
#include "Core/services/PendingUnpublishDefaults.h"

#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/store/ShareService.h"

#include <QVariantMap>

namespace {

const QString s_ids = SettingsKeys::pendingUnpublish.name();
const QString s_keys = SettingsKeys::pendingUnpublishKeys.name();

QVariantMap toVariant(const QMap<QString, QString> &keys)
{
    QVariantMap out;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace

QStringList PendingUnpublishDefaults::ids()
{
    return Defaults::shared().stringArray(s_ids).value_or(QStringList());
}

// All or nothing: a single value that is not a string makes the whole map count as empty. The ids
// stay pending and are then retried without a key.
QMap<QString, QString> PendingUnpublishDefaults::keys()
{
    const std::optional<QVariantMap> stored = Defaults::shared().dictionary(s_keys);
    if (!stored)
        return {};
    QMap<QString, QString> out;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

bool PendingUnpublishDefaults::isEmpty() const
{
    return ids().isEmpty();
}

void PendingUnpublishDefaults::queue(const QString &id, const std::optional<QString> &key)
{
    // The key is written before the id, so a listed id already has its key. Queuing an id again
    // updates its key, while passing none keeps the stored one.
    if (key) {
        QMap<QString, QString> stored = keys();
        stored.insert(id, *key);
        Defaults::shared().set(s_keys, toVariant(stored));
    }
    QStringList list = ids();
    if (list.contains(id))
        return;
    list.append(id);
    Defaults::shared().set(s_ids, list);
}

void PendingUnpublishDefaults::resolve(const QString &id)
{
    QStringList list = ids();
    list.removeAll(id);
    Defaults::shared().set(s_ids, list);
    QMap<QString, QString> stored = keys();
    if (stored.remove(id) > 0)
        Defaults::shared().set(s_keys, toVariant(stored));
}

QCoro::Task<void> PendingUnpublishDefaults::retry(ShareService &service)
{
    // Both are copies taken before the first suspension: an id queued while the service works does
    // not disturb the loop and waits for the next retry. `service` must outlive the task.
    const QMap<QString, QString> storedKeys = keys();
    const QStringList list = ids();
    for (const QString &id : list) {
        std::optional<QString> key;
        if (const auto found = storedKeys.constFind(id); found != storedKeys.cend())
            key = found.value();
        const std::expected<void, ShareService::ShareError> done = co_await service.unpublish(id, key);
        // A failed id stays in the list, and the loop goes on to the next.
        if (done)
            resolve(id);
    }
}
