#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The information page: the running version, the manual update check, the maker's pages in the
// interface language, and the way to the problem report.
class InfoSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasWebsite READ hasWebsite CONSTANT)
    Q_PROPERTY(QString updatesText READ updatesText CONSTANT)
    Q_PROPERTY(QString reportText READ reportText CONSTANT)
    Q_PROPERTY(QString updateProblem READ updateProblem NOTIFY updateProblemChanged)

public:
    enum class Page { home, guide, changelog };

    explicit InfoSectionModel(QObject *parent = nullptr);
    ~InfoSectionModel() override;

    // "Norvane <version>", read each time the page is drawn.
    Q_INVOKABLE [[nodiscard]] static QString versionLine();
    // The page's address by the interface language as it is stored now.
    [[nodiscard]] static QUrl link(Page page);
    [[nodiscard]] static QUrl link(Page page, const QString &resolvedCode, const QString &base);
    static void open(Page page);
    // 0 home, 1 guide, 2 changelog: the page's links.
    Q_INVOKABLE static void openPage(int page);

    // Starts the manual update check through the handler the application installed; without
    // one (tests, previews) nothing happens.
    Q_INVOKABLE static void checkForUpdates();
    static void setUpdateCheckHandler(std::function<void()> handler);

    // The build names a real web site: a reserved ".invalid" address is no link to offer.
    [[nodiscard]] static bool hasWebsite();
    [[nodiscard]] static bool hasWebsite(const QString &base);
    // How this build is updated: by itself when it carries the key its updates are signed
    // with (a package), else by installing a newer package.
    [[nodiscard]] static QString updatesText();
    [[nodiscard]] static QString updatesText(bool installs);
    // What the problem report does: sent to the support address, or only copied where the
    // build names none that exists.
    [[nodiscard]] static QString reportText();
    [[nodiscard]] static QString reportText(const QString &supportAddress);

    // Why the last update was not installed (a download discarded for not matching its
    // signature, a full disk), shown under the update row; empty when there is nothing to say.
    // The application hands it in as the updater tells it.
    [[nodiscard]] static QString updateProblem();
    static void setUpdateProblem(const QString &text);

Q_SIGNALS:
    void updateProblemChanged();
};
