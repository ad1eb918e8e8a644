#pragma once

#include "platform/syncpg/PgCloudDatabase.h"
#include "platform/syncpg/PgConnection.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

// The end of a pause of the listener, by its timer or by a stop.
class PgListenerWake : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void woken();
};

// The second connection to the sync server: LISTEN on the zone's channel, whose name the
// account's computers make from their shared key (PostgreSQL has no rights on channels: a name
// no other role can make is what keeps its notices private), so that a save by another
// computer reaches this one at once. It reconnects by itself with a growing pause (1 s up to
// 5 min) and says so after every connection, since notices sent meanwhile are lost; the
// notices of this computer's own saves are dropped.
class PgListener : public QObject
{
    Q_OBJECT

public:
    PgListener(PgCloudDatabase::Settings settings, QByteArray zone, QString channel, QObject *parent = nullptr);
    ~PgListener() override;

    [[nodiscard]] const QByteArray &zone() const { return m_zone; }
    [[nodiscard]] const QString &channel() const { return m_channel; }
    // Whether a name may be listened on: "norvane_" and 32 lower-case hex digits.
    [[nodiscard]] static bool isChannelName(const QString &name);

    void start();
    void stop();
    [[nodiscard]] bool isListening() const { return m_core->listening; }
    // Whether its loop still runs: after `stop()` it ends on a later turn of the event loop.
    [[nodiscard]] bool isRunning() const { return m_core->running; }
    // Tests shorten the pauses.
    void setBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest);

    // The payload of a notice, "<seq>:<device>"; none when it does not read so.
    struct Notice {
        qint64 seq = 0;
        QString device;
    };
    [[nodiscard]] static std::optional<Notice> parse(const QString &payload);

Q_SIGNALS:
    // A change saved by another computer.
    void zoneChanged(const QByteArray &zone, qint64 seq, const QString &device);
    // Listening (again): what changed while it was not may be waiting.
    void connected();
    // An attempt to listen failed; the next one follows after the pause.
    void failed(const CloudError &error);

private:
    // What the loop works on: it outlives this object until the loop has seen the stop, since
    // the waits of a coroutine resume only on a later turn of the event loop.
    struct Core {
        Core(QMap<QString, QString> options, QString password);
        PgConnection connection;
        QTimer retry;
        PgListenerWake wake;
        bool stopped = true;
        bool running = false;
        bool listening = false;
        std::chrono::milliseconds firstDelay{1000};
        std::chrono::milliseconds longestDelay{5 * 60 * 1000};
    };

    static QCoro::Task<> run(
        std::shared_ptr<Core> core, QPointer<PgListener> owner, QString device, QByteArray zone, QString channel);
    static QCoro::Task<bool> pause(std::shared_ptr<Core> core, std::chrono::milliseconds delay);

    QString m_device;
    QByteArray m_zone;
    QString m_channel;
    std::shared_ptr<Core> m_core;
};
