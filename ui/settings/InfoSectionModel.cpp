#include "ui/settings/InfoSectionModel.h"

#include "Core/ai/AppLanguage.h"
#include "Core/ai/AppVersion.h"

#include <QDesktopServices>

namespace {

std::function<void()> &updateCheckHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

InfoSectionModel::InfoSectionModel(QObject *parent)
    : QObject(parent)
{
}

QString InfoSectionModel::versionLine()
{
    return tr("Norvane %1").arg(AppVersion::current());
}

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

void InfoSectionModel::openPage(int page)
{
    if (page >= int(Page::home) && page <= int(Page::changelog))
        open(Page(page));
}

void InfoSectionModel::checkForUpdates()
{
    if (updateCheckHandler())
        updateCheckHandler()();
}

void InfoSectionModel::setUpdateCheckHandler(std::function<void()> handler)
{
    updateCheckHandler() = std::move(handler);
}
