#pragma once

#include "Core/services/ReminderList.h"

#include <QString>

class Clock;

// Reminders as VTODO items in a vdir folder, $XDG_DATA_HOME/Norvane/reminders: one .ics file per
// reminder, written atomically, with DUE, SUMMARY, STATUS/COMPLETED, an alarm and the action
// key, so todoman, khal and vdirsyncer show and sync them. The identifier of an item is its
// file name, the external identifier its UID. There is no permission: access is granted.
class ReminderListVdir final : public ReminderList
{
public:
    ReminderListVdir();
    explicit ReminderListVdir(const QString &folder, Clock *clock = nullptr);

    [[nodiscard]] QString folder() const { return m_folder; }

    [[nodiscard]] Access access() const override { return Access::fullAccess; }
    void requestAccess(std::function<void(bool)> answer) override;
    [[nodiscard]] std::optional<Item> item(const QString &identifier) override;
    [[nodiscard]] QList<Item> itemsWithExternalIdentifier(const QString &externalIdentifier) override;
    [[nodiscard]] std::expected<void, QString> save(Item &item) override;
    [[nodiscard]] std::expected<void, QString> remove(const QString &identifier) override;

    // The file name a new reminder of this action key gets: a hash, never the key's text.
    [[nodiscard]] static QString fileNameFor(const QString &actionKey, int attempt = 0);

private:
    [[nodiscard]] std::optional<QString> pathOf(const QString &identifier) const;
    [[nodiscard]] QDateTime now() const;

    QString m_folder;
    Clock *m_clock = nullptr;
};
