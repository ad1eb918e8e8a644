/*
 * Fetches a signed version manifest, compares its version with the running one, and then informs
 * the user, offers the update or starts the download. The background and manual entry points both
 * lead into run(), which stops early without a public key or with a disallowed address and
 * otherwise waits for fetch(). Parsed data leaves fetch() only after the signature check on the
 * raw bytes has passed. User defaults can override the built-in addresses and key, and they hold
 * the version last declined in a background check.
 */
#include "maintenance/UpdateChecker.h"

#include "Core/ai/AppVersion.h"
#include "Core/base/Defaults.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/net/NetworkCall.h"
#include "maintenance/UpdateTrust.h"
#include "maintenance/Updater.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>

#include <charconv>

namespace {

// Null until setAlerts() is called. run() reads it again after its awaits, so the object must
// outlive a check in progress.
UpdateChecker::Alerts *s_alerts = nullptr;

// A blank or whitespace-only setting counts as unset, so callers fall back to their built-in
// value.
std::optional<QString> stored(const SettingKey &key)
{
    const std::optional<QString> value = Defaults::shared().string(key.name());
    if (value && !value->trimmed().isEmpty())
        return value->trimmed();
    return std::nullopt;
}

bool addressAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == u"https"_qs || (url.scheme() == u"http"_qs && QHostAddress(url.host()).isLoopback());
}

// Reads one version component. Anything but a whole number that fits in 64 bits gives 0, so "12"
// is 12 while "3-beta" is 0.
qint64 piece(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // One sign at most: "+" is skipped here, "-" is read by from_chars, "+-1" and "-+1" read as 0.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            return 0;
    }
    qint64 value = 0;
    const auto [at, error] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it can't use and still reports success, so the end
    // position has to be compared as well.
    if (error != std::errc() || at != end || begin == end || text.size() != bytes.size())
        return 0;
    return value;
}

} // namespace

void UpdateChecker::setAlerts(Alerts *alerts)
{
    s_alerts = alerts;
}

void UpdateChecker::checkInBackground()
{
    // QCoro tasks start at once and keep running after the Task object is destroyed, so dropping
    // it does not stop the check.
    [[maybe_unused]] QCoro::Task<> task = run(false);
}

void UpdateChecker::checkManually()
{
    [[maybe_unused]] QCoro::Task<> task = run(true);
}

// Compares numerically from left to right, and the first difference decides: "1.10" is newer than
// "1.9" because 10 > 9. Missing components count as 0, so "1.2" and "1.2.0" are equal and neither
// is newer.
bool UpdateChecker::isNewer(const QString &a, const QString &than)
{
    const QStringList left = a.split(u'.', Qt::SkipEmptyParts);
    const QStringList right = than.split(u'.', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = i < left.size() ? piece(left.at(i)) : 0;
        const qint64 y = i < right.size() ? piece(right.at(i)) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

bool UpdateChecker::autoInstall()
{
    return Defaults::shared().boolean(SettingsKeys::autoInstallUpdates.name()).value_or(true);
}

QUrl UpdateChecker::manifestURL()
{
    return QUrl(stored(SettingsKeys::updateManifestURL).value_or(QStringLiteral(NORVANE_UPDATE_URL)));
}

QString UpdateChecker::publicKey()
{
    return stored(SettingsKeys::updatePublicKey).value_or(QStringLiteral(NORVANE_UPDATE_PUBLIC_KEY));
}

QUrl UpdateChecker::websiteURL()
{
    return QUrl(stored(SettingsKeys::updateWebsiteURL).value_or(QStringLiteral(NORVANE_WEBSITE_URL)));
}

QString UpdateChecker::offerText(const UpdateInfo &info)
{
    if (info.notes && !info.notes->isEmpty())
        return *info.notes;
    return tr("Una nuova versione di Norvane è pronta da scaricare.");
}

// Both parameters are taken by value so that they live in the coroutine frame across the awaits.
QCoro::Task<std::expected<UpdateInfo, std::pair<UpdateChecker::Failure, QString>>> UpdateChecker::fetch(QUrl url,
    QString key)
{
    using Out = std::expected<UpdateInfo, std::pair<Failure, QString>>;
    const std::shared_ptr<QNetworkAccessManager> manager = NetworkCall::makeManager();
    NetworkCall::Options options;
    options.timeout = std::chrono::seconds(15);
    options.deadline = std::chrono::seconds(15);
    options.maxBodyBytes = maxManifestBytes;
    options.redirects = NetworkCall::Redirects::noLessSafe;
    QNetworkRequest request(url);
    // Bypasses the cache for both requests, since a stale manifest beside a fresh signature would
    // fail the check.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const NetworkCall::Result manifest = co_await NetworkCall::send(*manager, "GET", request, {}, options);
    if (!manifest.status)
        co_return Out(std::unexpect, Failure::requestFailed, tr("Il server degli aggiornamenti non risponde."));
    QUrl sigURL = url;
    // Only the path changes, so a query stays in place: "/version.json?a=1" becomes
    // "/version.json.sig?a=1".
    sigURL.setPath(url.path() + u".sig"_qs);
    QNetworkRequest sigRequest(sigURL);
    sigRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const NetworkCall::Result signature = co_await NetworkCall::send(*manager, "GET", sigRequest, {}, options);
    if (!signature.status)
        co_return Out(std::unexpect, Failure::requestFailed, tr("Il server degli aggiornamenti non risponde."));
    // Only what the maker signed is read.
    if (manifest.tooLarge || !UpdateTrust::signatureValid(manifest.body, signature.body, key))
        co_return Out(std::unexpect, Failure::invalidResponse, QString());
    // Parsing comes after the signature check, so the parser never sees unsigned bytes.
    const std::optional<UpdateInfo> info = UpdateInfo::parse(manifest.body);
    if (!info)
        co_return Out(std::unexpect, Failure::invalidResponse, QString());
    co_return *info;
}

QString UpdateChecker::notSelfUpdatingText()
{
    return tr("Questa versione non si aggiorna da sola: per una versione nuova, installa il suo pacchetto (o "
              "ricostruisci Norvane dai sorgenti).");
}

QCoro::Task<> UpdateChecker::run(bool manual)
{
    // Without the key nothing the server says could be trusted, nor installed: the check says
    // so rather than blame a server.
    if (publicKey().isEmpty()) {
        if (manual && s_alerts)
            s_alerts->notSelfUpdating(notSelfUpdatingText());
        co_return;
    }
    const QUrl url = manifestURL();
    if (!addressAllowed(url))
        co_return;
    const auto fetched = co_await fetch(url, publicKey());
    if (!fetched) {
        // An invalid response carries an empty text, so a general retry message stands in for it.
        // Background failures stay silent.
        if (manual && s_alerts) {
            s_alerts->cannotCheck(
                fetched.error().first == Failure::invalidResponse ? tr("Riprova più tardi.") : fetched.error().second);
        }
        co_return;
    }
    const UpdateInfo &info = *fetched;
    if (!info.dmgURL.isEmpty() && !info.hasVerifiableFullPackage())
        Log::line(Log::Area::updater,
            u"il manifesto di "_qs + info.version
                + u" non porta la dimensione e l'elenco firmato dei file: il pacchetto non si installa da qui."_qs);
    Updater &updater = Updater::shared();
    Defaults &defaults = Defaults::shared();
    // Whether the user took the offer; a declined one made by a background check is remembered,
    // so later background checks stay quiet about that version.
    const auto present = [&info, &updater, &defaults, manual] {
        if (!s_alerts)
            return;
        if (!s_alerts->offer(info, offerText(info))) {
            if (!manual)
                defaults.set(SettingsKeys::lastPromptedVersion.name(), info.version);
            return;
        }
        // Without a signed package there is nothing to verify: the maker's site has it.
        if (info.hasVerifiableFullPackage())
            updater.start(info, false);
        else
            s_alerts->openInBrowser(websiteURL());
    };
    if (!isNewer(info.version, AppVersion::current())) {
        if (manual && s_alerts)
            s_alerts->upToDate(tr("Hai già l'ultima versione di Norvane (") + AppVersion::current() + u")."_qs);
        co_return;
    }
    // A manual check skips the remembered version below, so an offer declined earlier is shown
    // again.
    if (manual) {
        present();
        co_return;
    }
    // A background check leaves an updater that is already at work alone.
    if (updater.phase() != Updater::Phase::idle)
        co_return;
    if (defaults.string(SettingsKeys::lastPromptedVersion.name()) == info.version)
        co_return;
    // Nothing is remembered for a silent download: one that the application's end interrupts,
    // or that fails, is taken up again by the next background check.
    if (autoInstall() && info.hasVerifiableFullPackage())
        updater.start(info, true);
    else
        present();
}
