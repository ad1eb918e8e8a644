#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One process per user session: the first launch owns the application's name on the session
// bus; a later launch hands its request to that process and exits. A request is the
// application's URL or nothing (a plain launch); the owner acts on nothing else.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.norvane.Norvane")

public:
    static inline const QString serviceName = QStringLiteral("org.norvane.Norvane");
    static inline const QString objectPath = QStringLiteral("/org/norvane/Norvane");
    static inline const QString openURL = QStringLiteral("norvane://open");

    enum class Role {
        first, // this process owns the name (or there is no session bus to share it on)
        handedOver, // the running process took the request
        failed, // the name is owned but its owner did not answer
    };

    explicit SingleInstance(QDBusConnection bus, QObject *parent = nullptr);

    // Claims the name; when another process owns it, hands `request` over instead.
    [[nodiscard]] Role claim(const QString &request);

    // Whether a request asks the owner to show its window: a plain launch or exactly the URL.
    [[nodiscard]] static bool isOpenRequest(const QString &request);

public Q_SLOTS:
    // Called over the bus by a later launch.
    Q_SCRIPTABLE void Open(const QString &request);

Q_SIGNALS:
    // A request that passed isOpenRequest().
    void openRequested();

private:
    QDBusConnection m_bus;
};
