#include "platform/syncpg/PgListener.h"

#include "Core/base/Log.h"

#include <QRegularExpression>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <utility>

namespace {

// How long one wait for notices lasts before it looks again whether it was stopped.
constexpr std::chrono::milliseconds kListenSlice{60'000};

} // namespace

PgListener::Core::Core(QMap<QString, QString> options, QString password)
    : connection(std::move(options), std::move(password))
{
    retry.setSingleShot(true);
    QObject::connect(&retry, &QTimer::timeout, &wake, &PgListenerWake::woken);
}

PgListener::PgListener(PgCloudDatabase::Settings settings, QByteArray zone, QString channel, QObject *parent)
    : QObject(parent)
    , m_device(std::move(settings.device))
    , m_zone(std::move(zone))
    , m_channel(std::move(channel))
    , m_core(std::make_shared<Core>(PgCloudDatabase::safeOptions(std::move(settings.options)),
          std::move(settings.password)))
{
}

PgListener::~PgListener()
{
    stop();
}

void PgListener::setBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    m_core->firstDelay = first;
    m_core->longestDelay = longest;
}

void PgListener::start()
{
    m_core->stopped = false;
    if (!m_core->running)
        run(m_core, QPointer<PgListener>(this), m_device, m_zone, m_channel);
}

void PgListener::stop()
{
    m_core->stopped = true;
    m_core->listening = false;
    // Both wake the loop, which then sees it was stopped.
    m_core->retry.stop();
    m_core->connection.close();
    Q_EMIT m_core->wake.woken();
}

bool PgListener::isChannelName(const QString &name)
{
    static const QRegularExpression shape(QStringLiteral("^norvane_[0-9a-f]{32}$"));
    return shape.match(name).hasMatch();
}

std::optional<PgListener::Notice> PgListener::parse(const QString &payload)
{
    const qsizetype colon = payload.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 seq = payload.left(colon).toLongLong(&ok);
    if (!ok || seq < 0)
        return std::nullopt;
    return Notice{.seq = seq, .device = payload.mid(colon + 1)};
}

QCoro::Task<bool> PgListener::pause(std::shared_ptr<Core> core, std::chrono::milliseconds delay)
{
    core->retry.start(delay);
    co_await qCoro(&core->wake, &PgListenerWake::woken);
    core->retry.stop();
    co_return !core->stopped;
}

QCoro::Task<> PgListener::run(
    std::shared_ptr<Core> core, QPointer<PgListener> owner, QString device, QByteArray zone, QString channel)
{
    core->running = true;
    std::chrono::milliseconds delay = core->firstDelay;
    while (!core->stopped) {
        std::optional<CloudError> failure;
        // The name is this computer's own making; only its shape goes into the statement.
        if (!isChannelName(channel)) {
            failure = CloudError{.code = CloudError::invalidArguments, .message = QStringLiteral("canale")};
        } else {
            // Outside pipeline mode, where the notices are read as they come.
            auto listened = co_await core->connection.execScript("LISTEN " + channel.toLatin1());
            if (!listened)
                failure = listened.error();
        }
        if (core->stopped)
            break;
        if (failure) {
            Log::line(Log::Area::sync,
                QStringLiteral("ascolto del server non riuscito (codice %1): riprovo tra %2 s")
                    .arg(failure->code)
                    .arg(double(delay.count()) / 1000.0));
            if (owner)
                Q_EMIT owner->failed(*failure);
            if (!co_await pause(core, delay))
                break;
            delay = std::min(delay * 2, core->longestDelay);
            continue;
        }
        delay = core->firstDelay;
        core->listening = true;
        if (owner)
            Q_EMIT owner->connected();
        while (!core->stopped) {
            auto notices = co_await core->connection.notifications(kListenSlice);
            if (!notices || core->stopped)
                break;
            for (const PgConnection::Notification &notification : *notices) {
                const std::optional<Notice> notice = parse(notification.payload);
                // This computer's own saves need no pass.
                if (notification.channel == channel && notice && notice->device != device && owner)
                    Q_EMIT owner->zoneChanged(zone, notice->seq, notice->device);
            }
        }
        core->listening = false;
        if (core->stopped || !co_await pause(core, delay))
            break;
    }
    core->listening = false;
    core->running = false;
}
