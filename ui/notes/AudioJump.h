#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The process-wide request to play a meeting's recording from a given second. A view showing a
// moment posts it; the player of that meeting serves it and clears it. Every request carries a
// fresh number, so asking twice for the same second is a change too.
class AudioJump : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Tests make their own; the views use shared().
    explicit AudioJump(QObject *parent = nullptr);

    struct Request {
        QString meeting; // the meeting folder's name
        double at = 0; // seconds, already adjusted by the asking view
        int n = 0;

        friend bool operator==(const Request &, const Request &) = default;
    };

    static AudioJump &shared();
    static AudioJump *create(QQmlEngine *, QJSEngine *engine);

    [[nodiscard]] const std::optional<Request> &request() const { return m_request; }
    [[nodiscard]] int counter() const { return m_counter; }

    // Counts up, then sets the request with the new count.
    Q_INVOKABLE void post(const QString &meeting, double at);
    void clear();

Q_SIGNALS:
    void requestChanged();

private:
    void setRequest(const std::optional<Request> &request);

    std::optional<Request> m_request;
    int m_counter = 0;
};
