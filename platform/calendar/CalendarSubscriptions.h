#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QTimer;

// Subscribed calendar addresses (the defaults key "calendarSubscriptions"), downloaded into a
// cache folder and refreshed every 15 minutes. Only https addresses are fetched (plain http
// only from this computer's loopback), and an https address is never followed to plain http;
// a reply over 10 MiB, one that is not iCalendar, or one that takes longer than the overall
// limit is refused with one log line and the last good copy stays.
class CalendarSubscriptions : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;
    static constexpr std::chrono::minutes kRefreshEvery{15};
    static constexpr int kMaxRedirects = 10;

    explicit CalendarSubscriptions(const QString &cacheFolder, QObject *parent = nullptr);
    ~CalendarSubscriptions() override;

    // The subscribed addresses that may be fetched, in the order saved.
    [[nodiscard]] QList<QUrl> addresses() const;
    // Where the last good copy of an address is kept.
    [[nodiscard]] QString cachePath(const QUrl &address) const;

    // Downloads every address once: `feedRefreshed` follows each new copy as it lands, and
    // `refreshed` once all have answered.
    void refresh();

    // The longest pause without data, and the longest a download may take in all (tests
    // shorten them).
    void setTimeLimits(std::chrono::milliseconds idle, std::chrono::milliseconds overall);

    [[nodiscard]] static bool isAllowed(const QUrl &address);
    // Whether a redirect from `from` may be followed to `to`: to an allowed address, and from
    // https only to https.
    [[nodiscard]] static bool isAllowedRedirect(const QUrl &from, const QUrl &to);

Q_SIGNALS:
    void feedRefreshed(const QUrl &address);
    void refreshed();

private:
    static QCoro::Task<> download(QPointer<CalendarSubscriptions> self, QUrl address);
    // Keeps a good body as the address's copy; true when the copy changed.
    bool keep(const QUrl &address, const QByteArray &body);
    void finish(const QUrl &address, bool changed);

    QString m_cacheFolder;
    std::shared_ptr<QNetworkAccessManager> m_network;
    QTimer *m_timer = nullptr;
    QSet<QString> m_pending;
    std::chrono::milliseconds m_idle{60000};
    std::chrono::milliseconds m_overall{180000};
};
