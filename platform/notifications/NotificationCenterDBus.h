#pragma once

#include "Core/services/NotificationCenter.h"

#include <QString>

#include <memory>

// The notification centre over org.freedesktop.Notifications on the session D-Bus.
// Answers (ActionInvoked, NotificationClosed) count only when they come from the current
// owner of the server's name and name a notice this process posted; the user info of each
// notice stays here, keyed by our own identifier. Main thread only.
class NotificationCenterDBus final : public NotificationCenter
{
public:
    // An empty address means the session bus.
    explicit NotificationCenterDBus(const QString &busAddress = {});
    ~NotificationCenterDBus() override;

    void setCategories(const QList<NotificationCategory> &categories) override;
    void add(const NotificationRequest &request) override;
    void removeDelivered(const QString &identifier) override;
    // Waits (a few seconds at most) for the ids of notices still on their way, then closes
    // every one with a call that returns once the server has it.
    void removeAllDelivered() override;
    // Authorised whenever a server answers: the desktop asks no permission for notices.
    void queryStatus(QObject *context, std::function<void(Status)> done) override;
    void setResponseHandler(std::function<void(const NotificationResponse &)> handler) override;

    // The unique bus name of the server whose answers count; empty while none is known.
    QString serverOwner() const;

    // Bodies may be read as markup by the server: "&", "<" and ">" are always escaped.
    static QString escapeBody(const QString &text);

    class Private;

private:
    std::unique_ptr<Private> d;
};
