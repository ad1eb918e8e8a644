/*
 * Carries changes to dated actions into the user's reminder list. Each change passes the access
 * check, finds its reminder through the stored links, edits it and saves it. Two maps in the
 * defaults tie an action key to its reminder: the local identifier is tried first, and the shared
 * one repairs the local link when that fails. The maps are read afresh for each step, so no copy
 * is held between calls.
 */
#include "Core/services/ReminderListMirror.h"

#include "Core/base/Defaults.h"

#include <QVariantMap>

namespace {

// A stored value that is not a dictionary of texts reads as empty.
QVariantMap readMap(const QString &key)
{
    const std::optional<QVariantMap> map = Defaults::shared().dictionary(key);
    if (!map)
        return {};
    for (auto it = map->cbegin(); it != map->cend(); ++it)
        if (it.value().typeId() != QMetaType::QString)
            return {};
    return *map;
}

void writeMap(const QString &key, const QVariantMap &map)
{
    Defaults::shared().set(key, map);
}

} // namespace

ReminderListMirror::ReminderListMirror(std::shared_ptr<ReminderList> list)
    : m_list(std::move(list))
{
}

// Runs the step at once when access is already granted, or later with the user's answer when it
// has to be asked for. After a denial the step never runs, so work that must happen regardless
// belongs outside it.
void ReminderListMirror::ensureAccess(std::function<void(bool)> step)
{
    switch (m_list->access()) {
    case ReminderList::Access::notDetermined:
        m_list->requestAccess(std::move(step));
        break;
    case ReminderList::Access::fullAccess:
        step(true);
        break;
    case ReminderList::Access::denied:
        break;
    }
}

bool ReminderListMirror::isTracked(const QString &key) const
{
    return readMap(mapKey).contains(key) || readMap(extMapKey).contains(key);
}

// Finds the reminder for a key. A local identifier that no longer leads to an item is not the end:
// the shared identifier is tried next, and the first match becomes the new local link, so the next
// lookup succeeds directly.
std::optional<ReminderList::Item> ReminderListMirror::reminder(const QString &key)
{
    const QVariantMap map = readMap(mapKey);
    if (auto it = map.constFind(key); it != map.cend())
        if (std::optional<ReminderList::Item> item = m_list->item(it.value().toString()))
            return item;
    const QVariantMap ext = readMap(extMapKey);
    if (auto it = ext.constFind(key); it != ext.cend()) {
        const QList<ReminderList::Item> items = m_list->itemsWithExternalIdentifier(it.value().toString());
        if (!items.isEmpty()) {
            link(key, items.constFirst());
            return items.constFirst();
        }
    }
    return std::nullopt;
}

void ReminderListMirror::link(const QString &key, const ReminderList::Item &item)
{
    QVariantMap map = readMap(mapKey);
    map.insert(key, item.identifier);
    writeMap(mapKey, map);
    // An item without a shared identifier leaves an earlier entry for the key in place.
    if (!item.externalIdentifier.isEmpty()) {
        QVariantMap ext = readMap(extMapKey);
        ext.insert(key, item.externalIdentifier);
        writeMap(extMapKey, ext);
    }
}

void ReminderListMirror::unlink(const QString &key)
{
    QVariantMap map = readMap(mapKey);
    map.remove(key);
    writeMap(mapKey, map);
    QVariantMap ext = readMap(extMapKey);
    ext.remove(key);
    writeMap(extMapKey, ext);
}

void ReminderListMirror::upsert(const QString &key, const QString &title, const QDateTime &due, bool hasTime)
{
    ensureAccess([this, key, title, due, hasTime](bool granted) {
        if (!granted)
            return;
        // Starting from the existing item keeps its identifiers and completed state. When none is
        // found, the blank item has an empty identifier, which makes save() create a new reminder.
        ReminderList::Item item = reminder(key).value_or(ReminderList::Item{});
        item.title = title;
        item.actionKey = key;
        // Components in the local calendar: to the minute with a time, else the day alone.
        const QDateTime local = due.toLocalTime();
        // A due time of 14:30:45 is written as 14:30:00, while the alarm below keeps the exact
        // instant.
        if (hasTime) {
            const QTime t = local.time();
            item.due = QDateTime(local.date(), QTime(t.hour(), t.minute()));
        } else {
            item.due = local.date().startOfDay();
        }
        item.dueHasTime = hasTime;
        // Cleared first, so an action that lost its time also loses its alarm.
        item.alarm.reset();
        if (hasTime)
            item.alarm = due;
        // Linked only after a successful save, since a new item receives its identifiers there.
        if (m_list->save(item))
            link(key, item);
    });
}

void ReminderListMirror::setCompleted(const QString &key, bool done)
{
    // Checked before access, so completing an action that was never mirrored does not prompt the
    // user.
    if (!isTracked(key))
        return;
    ensureAccess([this, key, done](bool granted) {
        if (!granted)
            return;
        std::optional<ReminderList::Item> item = reminder(key);
        if (!item)
            return;
        item->completed = done;
        (void)m_list->save(*item);
    });
}

void ReminderListMirror::remove(const QString &key)
{
    if (!isTracked(key))
        return;
    ensureAccess([this, key](bool granted) {
        if (!granted)
            return;
        if (std::optional<ReminderList::Item> item = reminder(key))
            (void)m_list->remove(item->identifier);
        // The links go even when the reminder was not found, so the key stops counting as tracked.
        unlink(key);
    });
}

void ReminderListMirror::rekey(const QString &from, const QString &to, const QString &title)
{
    if (from == to || !isTracked(from))
        return;
    // The target key already has a reminder of its own, which stays; the one under the old key is
    // removed rather than left as a duplicate.
    if (isTracked(to)) {
        remove(from);
        return;
    }
    // Both links are read before unlink() erases them.
    const QVariantMap map = readMap(mapKey);
    const QVariantMap ext = readMap(extMapKey);
    const std::optional<QString> identifier
        = map.contains(from) ? std::optional<QString>(map.value(from).toString()) : std::nullopt;
    const std::optional<QString> external
        = ext.contains(from) ? std::optional<QString>(ext.value(from).toString()) : std::nullopt;
    unlink(from);
    // The links move outside the access step, so the new key is tracked even if access is denied
    // and the reminder keeps its old title.
    if (identifier) {
        QVariantMap moved = readMap(mapKey);
        moved.insert(to, *identifier);
        writeMap(mapKey, moved);
    }
    if (external) {
        QVariantMap moved = readMap(extMapKey);
        moved.insert(to, *external);
        writeMap(extMapKey, moved);
    }
    ensureAccess([this, to, title](bool granted) {
        if (!granted)
            return;
        std::optional<ReminderList::Item> item = reminder(to);
        if (!item)
            return;
        item->title = title;
        item->actionKey = to;
        (void)m_list->save(*item);
    });
}
