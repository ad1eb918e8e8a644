/*
 * Implements the store's service interfaces in memory, so a test can run the store and then read
 * what was asked from public lists. The fakes hold no shared state of their own.
 * FakePendingUnpublish is the one that drives another service: retry hands each queued id and its
 * key to the ShareService it is given, and drops the entry only after that call succeeds.
 * SlowShareService is not part of the fakeServices bundle.
 */
#pragma once

#include "Core/store/PendingUnpublish.h"
#include "Core/store/ProfileView.h"
#include "Core/store/RemindersMirror.h"
#include "Core/store/ShareService.h"
#include "Core/store/StoreServices.h"

#include <QStringList>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>

// Stand-ins for the services of other subsystems: they record what the store asked.
class FakeRemindersMirror : public RemindersMirror
{
public:
    void upsert(const QString &key, const QString &title, const QDateTime &due, bool hasTime) override
    {
        // The flag goes last and prints as 1 or 0; an invalid due date leaves its field empty, as
        // in "upsert k|t||0".
        calls.append(QStringLiteral("upsert %1|%2|%3|%4").arg(key, title, due.toString(Qt::ISODate)).arg(hasTime));
    }
    void remove(const QString &key) override { calls.append(QStringLiteral("remove ") + key); }
    void setCompleted(const QString &key, bool completed) override
    {
        calls.append(QStringLiteral("setCompleted %1|%2").arg(key).arg(completed));
    }
    void rekey(const QString &from, const QString &to, const QString &title) override
    {
        calls.append(QStringLiteral("rekey %1|%2|%3").arg(from, to, title));
    }

    QStringList calls;
};

class FakeShareService : public ShareService
{
public:
    QCoro::Task<std::expected<void, ShareError>> unpublish(QString id, std::optional<QString> key) override
    {
        // Recorded before failWith is looked at, so failed attempts are listed too. A missing key
        // shows as "id|-".
        unpublished.append(id + u'|' + key.value_or(QStringLiteral("-")));
        if (failWith)
            co_return std::unexpected(*failWith);
        co_return {};
    }

    QStringList unpublished;
    std::optional<ShareError> failWith;
};

// A share service whose withdrawals take a moment, as over the network.
class SlowShareService : public ShareService
{
public:
    QCoro::Task<std::expected<void, ShareError>> unpublish(QString id, std::optional<QString>) override
    {
        // The id is logged only after the wait, so an empty list right after the call means the
        // withdrawal is still under way.
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        calls.append(id);
        co_return {};
    }
    QStringList calls;
};

class FakePendingUnpublish : public PendingUnpublish
{
public:
    void queue(const QString &id, const std::optional<QString> &key) override
    {
        // An id is held once. Queuing it again with a key replaces the stored key; without one,
        // the earlier key stays.
        if (!ids.contains(id))
            ids.append(id);
        if (key)
            keys.insert(id, *key);
    }
    bool isEmpty() const override { return ids.isEmpty(); }
    QCoro::Task<void> retry(ShareService &service) override
    {
        ++retries;
        // Iterates over a copy, because ids shrinks inside the loop and may grow while a call is
        // suspended. Ids queued meanwhile wait for the next retry.
        const QStringList pending = ids;
        for (const QString &id : pending) {
            // A named key: GCC 12 destroys a conditional's temporary twice across co_await.
            std::optional<QString> key;
            if (keys.contains(id))
                key = keys.value(id);
            const auto done = co_await service.unpublish(id, key);
            if (done) {
                ids.removeAll(id);
                keys.remove(id);
            }
        }
    }

    QStringList ids;
    QHash<QString, QString> keys;
    int retries = 0;
};

class FakeUserProfile : public ProfileView
{
public:
    QString name() const override { return userName; }
    // The empty check keeps an unnamed person from matching a profile whose userName was never
    // set.
    bool matchesMe(const QString &person) const override { return !person.isEmpty() && person == userName; }

    QString userName;
};

inline StoreServices fakeServices()
{
    // New instances on each call, so recorded calls do not leak from one bundle to another.
    return {std::make_shared<FakeRemindersMirror>(),
        std::make_shared<FakeShareService>(),
        std::make_shared<FakePendingUnpublish>(),
        std::make_shared<FakeUserProfile>()};
}
