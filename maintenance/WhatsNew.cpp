/*
 * Decides from the running version and the stored one, which it may update, whether the sheet is
 * due, and builds the changelog address.
 */
#include "maintenance/WhatsNew.h"

#include "Core/ai/AppVersion.h"
#include "Core/base/Defaults.h"
#include "Core/base/SettingsKeys.h"
#include "Core/base/UiLanguage.h"
#include "maintenance/UpdateChecker.h"

QStringList WhatsNew::highlights()
{
    return {};
}

QString WhatsNew::series(const QString &version)
{
    return version.split(u'.', Qt::SkipEmptyParts).mid(0, 2).join(u'.');
}

bool WhatsNew::shouldShow()
{
    Defaults &defaults = Defaults::shared();
    const QString running = AppVersion::current();
    const std::optional<QString> stored = defaults.string(SettingsKeys::lastSeenVersion.name());
    if (!highlights().isEmpty() && stored && !stored->isEmpty()) {
        if (!UpdateChecker::isNewer(running, *stored))
            return false;
        // With highlights to show, going from 1.52.3 to 1.53.0 answers true and stores nothing, so
        // the answer stays true until markSeen(). From 1.52.1 to 1.52.3 the series match, and the
        // new version is recorded without a sheet.
        if (series(running) != series(*stored))
            return true;
    }
    defaults.set(SettingsKeys::lastSeenVersion.name(), running);
    return false;
}

void WhatsNew::markSeen()
{
    Defaults::shared().set(SettingsKeys::lastSeenVersion.name(), AppVersion::current());
}

QString WhatsNew::version()
{
    return AppVersion::current();
}

QUrl WhatsNew::changelogURL()
{
    return changelogURL(UiLanguage::resolvedCode());
}

QUrl WhatsNew::changelogURL(const QString &resolvedCode)
{
    QUrl url = UpdateChecker::websiteURL();
    url.setPath(resolvedCode == u"en"_qs ? u"/en/changelog"_qs : u"/changelog"_qs);
    return url;
}
