#pragma once

#include "Core/services/ReminderList.h"
#include "Core/store/RemindersMirror.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Mirrors dated actions into the user's reminders. The links from action keys to reminders live
// in the defaults maps "reminderMap" (the identifier on this computer) and "reminderExternalMap"
// (the identifier shared between devices). It never reads changes back and reports nothing.
class ReminderListMirror final : public RemindersMirror
{
public:
    explicit ReminderListMirror(std::shared_ptr<ReminderList> list);

    void upsert(const QString &key, const QString &title, const QDateTime &due, bool hasTime) override;
    void remove(const QString &key) override;
    void setCompleted(const QString &key, bool completed) override;
    void rekey(const QString &from, const QString &to, const QString &title) override;

    static inline const QString mapKey = QStringLiteral("reminderMap");
    static inline const QString extMapKey = QStringLiteral("reminderExternalMap");

private:
    void ensureAccess(std::function<void(bool granted)> step);
    std::optional<ReminderList::Item> reminder(const QString &key);
    void link(const QString &key, const ReminderList::Item &item);
    void unlink(const QString &key);
    [[nodiscard]] bool isTracked(const QString &key) const;

    std::shared_ptr<ReminderList> m_list;
};
