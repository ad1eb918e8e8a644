/*
 * Supplies the texts, links and update state of the information page. Nearly everything is static:
 * the update handler and the problem text live in function-local statics shared by the whole
 * process, and a page object adds only its own change signal. Pages register themselves while they
 * exist, so that setUpdateProblem can reach each of them. The overloads with parameters hold the
 * decisions, and those without feed them the values of this build and the current language.
 */
#include "ui/settings/InfoSectionModel.h"

#include "Core/ai/AppLanguage.h"
#include "Core/ai/AppVersion.h"
#include "maintenance/MailtoLink.h"
#include "maintenance/UpdateChecker.h"

#include <QDesktopServices>

namespace {

// Built on first use, so installing a handler does not depend on the order in which statics of
// other files are initialised.
std::function<void()> &updateCheckHandler()
{
    static std::function<void()> handler;
    return handler;
}

QString &updateProblemText()
{
    static QString text;
    return text;
}

// The pages open now, which hear of a new problem.
QList<InfoSectionModel *> &openPages()
{
    static QList<InfoSectionModel *> pages;
    return pages;
}

} // namespace

InfoSectionModel::InfoSectionModel(QObject *parent)
    : QObject(parent)
{
    openPages().append(this);
}

// Leaving the list here keeps setUpdateProblem from emitting on a destroyed page.
InfoSectionModel::~InfoSectionModel()
{
    openPages().removeAll(this);
}

QString InfoSectionModel::updateProblem()
{
    return updateProblemText();
}

void InfoSectionModel::setUpdateProblem(const QString &text)
{
    if (updateProblemText() == text)
        return;
    // The text is stored before the signals go out, because a binding that hears one reads
    // updateProblem again at once. The property is static but its notification belongs to an
    // object, hence one signal for each page.
    updateProblemText() = text;
    for (InfoSectionModel *page : std::as_const(openPages()))
        Q_EMIT page->updateProblemChanged();
}

// The host decides: "norvane.invalid" gives false, and so does text without a scheme such as
// "example.org", which QUrl reads as a path with an empty host.
bool InfoSectionModel::hasWebsite(const QString &base)
{
    const QUrl url(base);
    return url.isValid() && !url.host().isEmpty() && !url.host().endsWith(QLatin1String(".invalid"));
}

bool InfoSectionModel::hasWebsite()
{
    return hasWebsite(QStringLiteral(NORVANE_WEBSITE_URL));
}

QString InfoSectionModel::updatesText(bool installs)
{
    if (installs)
        return tr("Gli aggiornamenti si scaricano da soli e si installano quando esci da Norvane: alla prossima "
                  "apertura è già aggiornato, senza fare nulla.");
    return UpdateChecker::notSelfUpdatingText();
}

QString InfoSectionModel::updatesText()
{
    return updatesText(!UpdateChecker::publicKey().isEmpty());
}

QString InfoSectionModel::reportText(const QString &supportAddress)
{
    if (!MailtoLink::takesMail(supportAddress))
        return tr(
            "Prepara un rapporto tecnico (versione, sistema, server audio e notifiche) da copiare o salvare in un "
            "file e allegare dove ti serve: questa versione non ha un indirizzo del supporto. Niente contenuti delle "
            "note.");
    return tr("Invia una segnalazione al supporto con un rapporto tecnico allegato (versione, sistema, server audio e "
              "notifiche). Niente contenuti delle note.");
}

QString InfoSectionModel::reportText()
{
    return reportText(MailtoLink::supportAddress());
}

QString InfoSectionModel::versionLine()
{
    return tr("Norvane %1").arg(AppVersion::current());
}

// Only the code "en" selects the English pages; any other code gets the default ones, so guide
// becomes "/en/guide" or "/guida". setPath replaces a path already present in base instead of
// extending it.
QUrl InfoSectionModel::link(Page page, const QString &resolvedCode, const QString &base)
{
    const bool english = resolvedCode == u"en";
    QString path;
    switch (page) {
    case Page::home:
        path = english ? QStringLiteral("/en/") : QString();
        break;
    case Page::guide:
        path = english ? QStringLiteral("/en/guide") : QStringLiteral("/guida");
        break;
    case Page::changelog:
        path = english ? QStringLiteral("/en/changelog") : QStringLiteral("/changelog");
        break;
    }
    QUrl url(base);
    url.setPath(path);
    return url;
}

QUrl InfoSectionModel::link(Page page)
{
    return link(page, AppLanguages::resolvedCode(AppLanguages::current()), QStringLiteral(NORVANE_WEBSITE_URL));
}

void InfoSectionModel::open(Page page)
{
    QDesktopServices::openUrl(link(page));
}

// The number comes from QML, so it is checked before the cast: -1 or 3 opens nothing. The check
// relies on home and changelog staying the first and last values of Page.
void InfoSectionModel::openPage(int page)
{
    if (page >= int(Page::home) && page <= int(Page::changelog))
        open(Page(page));
}

void InfoSectionModel::checkForUpdates()
{
    // Calling an empty std::function would throw, so a missing handler is skipped.
    if (updateCheckHandler())
        updateCheckHandler()();
}

void InfoSectionModel::setUpdateCheckHandler(std::function<void()> handler)
{
    updateCheckHandler() = std::move(handler);
}
