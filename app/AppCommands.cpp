#include "app/AppCommands.h"

#include "Core/base/UiLanguage.h"

#include <QJSEngine>

AppCommands &AppCommands::shared()
{
    static AppCommands *commands = new AppCommands; // kept until the process ends
    return *commands;
}

AppCommands *AppCommands::create(QQmlEngine *, QJSEngine *engine)
{
    AppCommands *commands = &shared();
    engine->setObjectOwnership(commands, QJSEngine::CppOwnership);
    return commands;
}

QUrl AppCommands::helpUrl(const QString &languageCode)
{
    QUrl url;
    url.setScheme(u"https"_qs);
    url.setHost(guideHost);
    url.setPath(languageCode == u"en" ? u"/en/guide"_qs : u"/guida"_qs);
    return url;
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
    const QUrl url = helpUrl(UiLanguage::resolvedCode());
    if (url.isValid() && m_handlers.openUrl)
        m_handlers.openUrl(url);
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
