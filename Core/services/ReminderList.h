#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// The user's list of reminders, as the reminders mirror writes it. The Linux layer keeps a vdir
// of VTODO items; tests may hand in a twin.
class ReminderList
{
public:
    enum class Access {
        notDetermined,
        fullAccess,
        denied, // also restricted
    };

    struct Item {
        QString identifier; // on this computer; empty until first saved
        QString externalIdentifier; // shared with the user's other devices (the UID); may be empty
        QString title;
        QDateTime due; // invalid: no due date
        bool dueHasTime = false; // false: due on the day of `due`, with no time
        std::optional<QDateTime> alarm; // one alarm at this instant
        bool completed = false;
        QString actionKey; // the caller's key, kept with the item
    };

    virtual ~ReminderList() = default;

    [[nodiscard]] virtual Access access() const = 0;
    // Asks for full access; `answer` runs later on this thread.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    [[nodiscard]] virtual std::optional<Item> item(const QString &identifier) = 0;
    [[nodiscard]] virtual QList<Item> itemsWithExternalIdentifier(const QString &externalIdentifier) = 0;
    // Writes the item; a new one (empty identifier) gets its identifiers here.
    [[nodiscard]] virtual std::expected<void, QString> save(Item &item) = 0;
    [[nodiscard]] virtual std::expected<void, QString> remove(const QString &identifier) = 0;
};
