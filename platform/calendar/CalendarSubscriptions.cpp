/*
 * Keeps a cached copy on disk of each subscribed calendar. A timer tick or a change of the
 * subscription list leads to refresh(), which starts one download() coroutine per allowed address;
 * that follows redirects itself, hands a complete body to keep() and ends in finish(). m_pending
 * ties these together: an address is in it from just before its download starts until finish(),
 * which blocks a second download of it and tells when the whole round is over. A refused or failed
 * download leaves the cached file as it was.
 */
#include "platform/calendar/CalendarSubscriptions.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/net/NetworkCall.h"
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

// Judges the host text alone, with no name lookup: another name that resolves to this computer
// does not count.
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
    , m_network(NetworkCall::makeManager())
    , m_timer(new QTimer(this))
{
    // The first tick comes a full interval after construction, so an earlier download needs a call
    // to refresh() or a change of the key.
    m_timer->setInterval(kRefreshEvery);
    connect(m_timer, &QTimer::timeout, this, &CalendarSubscriptions::refresh);
    m_timer->start();
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString &key) {
        if (key == kSubscriptionsKey)
            refresh();
    });
}

CalendarSubscriptions::~CalendarSubscriptions() = default;

void CalendarSubscriptions::setTimeLimits(std::chrono::milliseconds idle, std::chrono::milliseconds overall)
{
    // Downloads already running copied their limits at the start and keep them.
    m_idle = idle;
    m_overall = overall;
}

bool CalendarSubscriptions::isAllowedRedirect(const QUrl &from, const QUrl &to)
{
    if (!isAllowed(to))
        return false;
    // Loopback included: what came over TLS never goes on in the clear.
    return from.scheme().compare(u"https", Qt::CaseInsensitive) != 0
        || to.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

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
        // An entry that is malformed, not allowed or a duplicate is dropped here without a log
        // line; refresh() reports the first two.
        const QUrl address(text.trimmed(), QUrl::StrictMode);
        if (isAllowed(address) && !found.contains(address))
            found.append(address);
    }
    return found;
}

QString CalendarSubscriptions::cachePath(const QUrl &address) const
{
    // The name depends on the encoded address alone, so a copy is found again after a restart.
    // Changing the hash or its length would orphan the copies already kept.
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
        // With downloads still running for addresses since removed, the last finish() emits the
        // signal instead.
        if (m_pending.isEmpty())
            Q_EMIT refreshed();
        return;
    }
    for (const QUrl &address : list) {
        // finish() must build the same key, or the address would stay pending and never be fetched
        // again.
        const QString key = QString::fromLatin1(address.toEncoded());
        if (m_pending.contains(key))
            continue;
        m_pending.insert(key);
        download(QPointer<CalendarSubscriptions>(this), address);
    }
}

QCoro::Task<> CalendarSubscriptions::download(QPointer<CalendarSubscriptions> self, QUrl address)
{
    using Clock = std::chrono::steady_clock;
    // Copied out of the object because it may be destroyed while the coroutine waits; the manager
    // has to outlive the request.
    const std::shared_ptr<QNetworkAccessManager> network = self->m_network;
    // One deadline for all hops together: a redirect does not earn more time.
    const Clock::time_point deadline = Clock::now() + self->m_overall;
    const std::chrono::milliseconds idle = self->m_idle;
    QUrl url = address;
    QSet<QUrl> visited{url};
    bool changed = false;
    for (int hop = 0;; ++hop) {
        // The overall limit is checked as the pieces come: a server that drips a byte just
        // inside the idle time-out would otherwise never end.
        auto body = std::make_shared<QByteArray>();
        auto late = std::make_shared<bool>(Clock::now() >= deadline);
        if (*late) {
            refuse(address, QStringLiteral("no complete answer in time"));
            break;
        }
        NetworkCall::Options options;
        options.timeout = idle;
        options.maxBodyBytes = kMaxBytes;
        options.redirects = NetworkCall::Redirects::manual;
        options.sink = [body, late, deadline](const QByteArray &piece) {
            if (Clock::now() >= deadline) {
                *late = true;
                return false;
            }
            body->append(piece);
            return true;
        };
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "text/calendar, */*;q=0.5");
        QCoro::Task<NetworkCall::Result> call
            = NetworkCall::send(*network, QByteArrayLiteral("GET"), std::move(request), {}, std::move(options));
        const NetworkCall::Result result = co_await std::move(call);
        // The object may be gone after the wait, so no member may be touched before this check.
        if (!self)
            co_return;
        const int status = result.status.value_or(0);
        // Tested before the general error branch, so a transfer cut off by a limit is logged with
        // its real reason.
        if (*late) {
            refuse(address, QStringLiteral("no complete answer in time"));
        } else if (result.tooLarge) {
            refuse(address, QStringLiteral("larger than 10 MiB"));
        } else if (result.error == QNetworkReply::NoError && status >= 300 && status < 400
            && result.location.isValid()) {
            // A relative target such as "/new.ics" keeps the scheme and host of the current hop.
            const QUrl target = url.resolved(result.location);
            if (!isAllowedRedirect(url, target)) {
                refuse(address, QStringLiteral("redirected to an address that is not fetched (only https)"));
            } else if (visited.contains(target)) {
                // With a limit of 10, the tenth redirect (hop 9) is followed and the eleventh (hop
                // 10) refused.
                refuse(address, QStringLiteral("redirect loop"));
            } else if (hop + 1 > kMaxRedirects) {
                refuse(address, QStringLiteral("too many redirects"));
            } else {
                visited.insert(target);
                url = target;
                continue;
            }
        } else if (result.error != QNetworkReply::NoError || status < 200 || status >= 300) {
            // The error text holds the whole address: the status and the error code only.
            refuse(address, QStringLiteral("download failed (HTTP %1, error %2)").arg(status).arg(int(result.error)));
        } else {
            // Filed under the subscribed address, not the redirect target, since cachePath() is
            // asked for the former.
            changed = self->keep(address, *body);
        }
        break;
    }
    self->finish(address, changed);
}

bool CalendarSubscriptions::keep(const QUrl &address, const QByteArray &body)
{
    // A cheap look at the first bytes, past blanks and a UTF-8 byte order mark, spares other
    // content such as a web page the full parse.
    QByteArray head = body.left(64).trimmed();
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3).trimmed();
    if (body.size() > kMaxBytes) {
        refuse(address, QStringLiteral("larger than 10 MiB"));
        return false;
    }
    if (!head.toUpper().startsWith("BEGIN:VCALENDAR") || !IcalReader::isCalendar(body)) {
        refuse(address, QStringLiteral("not an iCalendar file"));
        return false;
    }
    QDir().mkpath(m_cacheFolder);
    const QString path = cachePath(address);
    // An identical body counts as unchanged: no write, and no feedRefreshed.
    if (FileIO::readData(path).data == body)
        return false;
    if (auto written = FileIO::writeData(path, body); !written) {
        refuse(address, QStringLiteral("cannot be kept: ") + written.error());
        return false;
    }
    return true;
}

void CalendarSubscriptions::finish(const QUrl &address, bool changed)
{
    // Removed before the signals, so a slot that calls refresh() can fetch this address again;
    // `refreshed` then waits for that download too.
    m_pending.remove(QString::fromLatin1(address.toEncoded()));
    if (changed)
        Q_EMIT feedRefreshed(address);
    if (m_pending.isEmpty())
        Q_EMIT refreshed();
}
