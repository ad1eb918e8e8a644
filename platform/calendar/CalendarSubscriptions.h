#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Subscribed calendar addresses (the defaults key "calendarSubscriptions"), downloaded into a
// cache folder and refreshed every 15 minutes. Only https addresses are fetched (plain http
// only from this computer's loopback); a reply over 10 MiB or one that is not iCalendar is
// refused with one log line and the last good copy stays.
class CalendarSubscriptions : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
    static constexpr std::chrono::minutes kRefreshEvery{15};

    explicit CalendarSubscriptions(const QString &cacheFolder, QObject *parent = nullptr);
    ~CalendarSubscriptions() override;

    // The subscribed addresses that may be fetched, in the order saved.
    [[nodiscard]] QList<QUrl> addresses() const;
    // Where the last good copy of an address is kept.
    [[nodiscard]] QString cachePath(const QUrl &address) const;

    // Downloads every address once; `refreshed` follows when all have answered.
    void refresh();

    [[nodiscard]] static bool isAllowed(const QUrl &address);

Q_SIGNALS:
    void refreshed();

private:
    void fetch(const QUrl &address);
    void finish(QNetworkReply *reply, const QUrl &address);

    QString m_cacheFolder;
    QNetworkAccessManager *m_network = nullptr;
    QTimer *m_timer = nullptr;
    QSet<QString> m_pending;
};
