#include "platform/calendar/CalendarSubscriptions.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "platform/calendar/IcalReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const QString kSubscriptionsKey = QStringLiteral("calendarSubscriptions");
constexpr int kTransferTimeoutMs = 60000;

bool isLoopback(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Subscription addresses often carry a private token in their path: the log names the host only.
void refuse(const QUrl &address, const QString &why)
{
    Log::line(Log::Area::norvane,
        QStringLiteral("calendar subscription from ") + address.host() + QStringLiteral(" refused: ") + why);
}

} // namespace

CalendarSubscriptions::CalendarSubscriptions(const QString &cacheFolder, QObject *parent)
    : QObject(parent)
    , m_cacheFolder(cacheFolder)
    , m_network(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_timer->setInterval(kRefreshEvery);
    connect(m_timer, &QTimer::timeout, this, &CalendarSubscriptions::refresh);
    m_timer->start();
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == kSubscriptionsKey)
            refresh();
    });
}

CalendarSubscriptions::~CalendarSubscriptions() = default;

bool CalendarSubscriptions::isAllowed(const QUrl &address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && isLoopback(address.host());
}

QList<QUrl> CalendarSubscriptions::addresses() const
{
    QList<QUrl> found;
    for (const QString &text : Defaults::shared().stringArray(kSubscriptionsKey).value_or(QStringList())) {
        const QUrl address(text.trimmed(), QUrl::StrictMode);
        if (isAllowed(address) && !found.contains(address))
            found.append(address);
    }
    return found;
}

QString CalendarSubscriptions::cachePath(const QUrl &address) const
{
    const QByteArray hash = QCryptographicHash::hash(address.toEncoded(), QCryptographicHash::Sha256).toHex();
    return m_cacheFolder + QLatin1Char('/') + QString::fromLatin1(hash.left(32)) + QStringLiteral(".ics");
}

void CalendarSubscriptions::refresh()
{
    const QList<QUrl> list = addresses();
    for (const QString &text : Defaults::shared().stringArray(kSubscriptionsKey).value_or(QStringList()))
        if (!isAllowed(QUrl(text.trimmed(), QUrl::StrictMode)))
            refuse(QUrl(text.trimmed()), QStringLiteral("only https addresses are fetched"));
    if (list.isEmpty()) {
        if (m_pending.isEmpty())
            Q_EMIT refreshed();
        return;
    }
    for (const QUrl &address : list)
        fetch(address);
}

void CalendarSubscriptions::fetch(const QUrl &address)
{
    const QString key = QString::fromLatin1(address.toEncoded());
    if (m_pending.contains(key))
        return;
    m_pending.insert(key);
    QNetworkRequest request(address);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Accept", "text/calendar, */*;q=0.5");
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        // A redirect may not lead away from https (or out of the loopback).
        if (isAllowed(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    auto tooLarge = [reply](qint64 size) {
        if (size > kMaxBytes) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            tooLarge(length.toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [tooLarge](qint64 received, qint64) {
        tooLarge(received);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] { finish(reply, address); });
}

void CalendarSubscriptions::finish(QNetworkReply *reply, const QUrl &address)
{
    reply->deleteLater();
    m_pending.remove(QString::fromLatin1(address.toEncoded()));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->property("tooLarge").toBool()) {
        refuse(address, QStringLiteral("larger than 10 MiB"));
    } else if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        // errorString() holds the whole address: the status and the error code only.
        refuse(address, QStringLiteral("download failed (HTTP %1, error %2)").arg(status).arg(int(reply->error())));
    } else {
        const QByteArray body = reply->readAll();
        QByteArray head = body.left(64).trimmed();
        if (head.startsWith("\xEF\xBB\xBF"))
            head = head.mid(3).trimmed();
        if (body.size() > kMaxBytes) {
            refuse(address, QStringLiteral("larger than 10 MiB"));
        } else if (!head.toUpper().startsWith("BEGIN:VCALENDAR") || !IcalReader::isCalendar(body)) {
            refuse(address, QStringLiteral("not an iCalendar file"));
        } else {
            QDir().mkpath(m_cacheFolder);
            const QString path = cachePath(address);
            if (FileIO::readData(path).data != body)
                if (auto written = FileIO::writeData(path, body); !written)
                    refuse(address, QStringLiteral("cannot be kept: ") + written.error());
        }
    }
    if (m_pending.isEmpty())
        Q_EMIT refreshed();
}
