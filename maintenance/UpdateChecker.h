#pragma once

#include "maintenance/UpdateInfo.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>

// Asks the maker's signed manifest whether a newer version exists, then offers it, starts a
// silent download, or says the application is up to date.
class UpdateChecker
{
    Q_DECLARE_TR_FUNCTIONS(UpdateChecker)

public:
    // The check's alerts and its one browser call; the application shows them modally.
    class Alerts
    {
    public:
        virtual ~Alerts() = default;
        // "È disponibile Norvane …": true for "Scarica".
        virtual bool offer(const UpdateInfo &info, const QString &informative) = 0;
        virtual void upToDate(const QString &informative) = 0;
        virtual void cannotCheck(const QString &informative) = 0;
        // A manual check in a build that does not update itself.
        virtual void notSelfUpdating(const QString &text) = 0;
        virtual void openInBrowser(const QUrl &url) = 0;
    };
    // Not owned; none: the alerts are left out.
    static void setAlerts(Alerts *alerts);

    enum class Failure { requestFailed, invalidResponse };

    // What a build without the key of its updates does instead.
    [[nodiscard]] static QString notSelfUpdatingText();

    static void checkInBackground();
    static void checkManually();
    static QCoro::Task<> run(bool manual);

    // The manifest and its signature from `url` ("…/version.json" and "…/version.json.sig"),
    // checked against the key. The failure's text is the request error's description.
    static QCoro::Task<std::expected<UpdateInfo, std::pair<Failure, QString>>> fetch(QUrl url, QString publicKey);

    [[nodiscard]] static bool isNewer(const QString &a, const QString &than);
    [[nodiscard]] static bool autoInstall();

    // The built-in addresses and key, unless the user defaults name others.
    [[nodiscard]] static QUrl manifestURL();
    [[nodiscard]] static QString publicKey();
    [[nodiscard]] static QUrl websiteURL();

    [[nodiscard]] static QString offerText(const UpdateInfo &info);
    // The member list makes the manifest grow with the package's files.
    static constexpr qint64 maxManifestBytes = 1024 * 1024;
};
