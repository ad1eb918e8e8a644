/*
 * Serves reminders from a hash keyed by identifier, which a test can fill and inspect directly
 * while save, item and remove work on the same entries. The access state and the request counter
 * are plain fields too.
 */
#pragma once

#include "Core/services/ReminderList.h"

#include <QHash>
#include <QTimer>

// An in-memory reminders list with a settable access state; it counts access requests.
class ReminderListFake : public ReminderList
{
public:
    Access accessState = Access::fullAccess;
    int accessRequests = 0;
    QHash<QString, Item> items;
    int nextNumber = 1;

    Access access() const override { return accessState; }
    void requestAccess(std::function<void(bool)> answer) override
    {
        ++accessRequests;
        // The answer comes from the event loop, after this call has returned, and is true whatever
        // accessState holds.
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(true); });
    }
    std::optional<Item> item(const QString &identifier) override
    {
        if (auto it = items.constFind(identifier); it != items.cend())
            return *it;
        return std::nullopt;
    }
    QList<Item> itemsWithExternalIdentifier(const QString &external) override
    {
        QList<Item> found;
        for (const Item &item : std::as_const(items))
            if (item.externalIdentifier == external)
                found.append(item);
        return found;
    }
    std::expected<void, QString> save(Item &item) override
    {
        if (item.identifier.isEmpty()) {
            // Both identifiers take the same number, which then advances once: the first new item
            // becomes item-1 with ext-1, the next item-2 with ext-2.
            item.identifier = QStringLiteral("item-%1").arg(nextNumber);
            item.externalIdentifier = QStringLiteral("ext-%1").arg(nextNumber++);
        }
        items.insert(item.identifier, item);
        return {};
    }
    std::expected<void, QString> remove(const QString &identifier) override
    {
        if (!items.remove(identifier))
            return std::unexpected(QStringLiteral("none"));
        return {};
    }
};
