/*
 * Passes application commands on to handlers or emits them as signals. C++ and QML reach the same
 * instance, through shared() and create(). A command whose handler is not set does nothing.
 */
#include "app/AppCommands.h"

#include "Core/base/DateText.h"
#include "maintenance/UpdateChecker.h"
#include "ui/settings/InfoSectionModel.h"

#include <QJSEngine>

AppCommands &AppCommands::shared()
{
    static AppCommands *commands = new AppCommands; // kept until the process ends
    return *commands;
}

AppCommands *AppCommands::create(QQmlEngine *, QJSEngine *engine)
{
    AppCommands *commands = &shared();
    // The instance belongs to C++: if the engine owned it, it could delete an object that shared()
    // still returns.
    engine->setObjectOwnership(commands, QJSEngine::CppOwnership);
    return commands;
}

std::optional<QUrl> AppCommands::guideUrl(const QString &languageCode, const QUrl &site)
{
    if (!InfoSectionModel::hasWebsite(site.toString()))
        return std::nullopt;
    return InfoSectionModel::link(InfoSectionModel::Page::guide, languageCode, site.toString());
}

void AppCommands::toggleRecording()
{
    if (m_handlers.toggleRecording)
        m_handlers.toggleRecording();
}

void AppCommands::focusSearch()
{
    Q_EMIT focusSearchRequested();
}

void AppCommands::openHelp()
{
    const std::optional<QUrl> url = guideUrl(DateText::languageCode(), UpdateChecker::websiteURL());
    // Without a website the request goes out as a signal instead.
    if (!url) {
        Q_EMIT helpRequested();
        return;
    }
    // With an address but no handler nothing happens: helpRequested is not emitted as a fallback.
    if (m_handlers.openUrl)
        m_handlers.openUrl(*url);
}

void AppCommands::checkUpdates()
{
    if (m_handlers.checkUpdates)
        m_handlers.checkUpdates();
}

void AppCommands::openSettings()
{
    if (m_handlers.openSettings)
        m_handlers.openSettings();
}

void AppCommands::quit()
{
    if (m_handlers.quit)
        m_handlers.quit();
}
