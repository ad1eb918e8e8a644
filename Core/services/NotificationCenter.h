#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;

// One button of a notice: the identifier answered back and its label.
struct NotificationAction {
    QString identifier;
    QString title;

    friend bool operator==(const NotificationAction &, const NotificationAction &) = default;
};

// A kind of notice and its buttons, in button order.
struct NotificationCategory {
    QString identifier;
    QList<NotificationAction> actions;

    friend bool operator==(const NotificationCategory &, const NotificationCategory &) = default;
};

// A notice to show at once. A notice with the identifier of one still shown replaces it in place.
// `body` is plain text; `userInfo` stays in this process and comes back with the answer.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    QString categoryIdentifier; // empty: no buttons
    QVariantMap userInfo;
};

// The user's answer to a notice: a button, or `defaultActionIdentifier` for a click on it.
struct NotificationResponse {
    QString actionIdentifier;
    QString requestIdentifier;
    QVariantMap userInfo;
};

// The desktop's notification centre. Main thread only.
class NotificationCenter
{
public:
    static inline const QString defaultActionIdentifier = QStringLiteral("default");

    struct Status {
        bool authorized = false; // notices are shown: a server answers
        bool actions = false; // and they can carry buttons the user answers
    };

    virtual ~NotificationCenter() = default;

    // Replaces any earlier set.
    virtual void setCategories(const QList<NotificationCategory> &categories) = 0;
    // Hands the notice over without waiting; a refused or failed notice is not reported.
    virtual void add(const NotificationRequest &request) = 0;
    // Takes the shown notice with this identifier away, if there is one.
    virtual void removeDelivered(const QString &identifier) = 0;
    // Takes every notice of this process away, returning once the server has been told: for
    // the end of the process, whose notices could no longer be answered.
    virtual void removeAllDelivered() = 0;
    // `done` runs later on the main thread, unless `context` has gone by then.
    virtual void queryStatus(QObject *context, std::function<void(Status)> done) = 0;
    // Where answers go; they arrive on the main thread.
    virtual void setResponseHandler(std::function<void(const NotificationResponse &)> handler) = 0;
};
