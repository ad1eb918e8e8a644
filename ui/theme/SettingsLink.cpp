/*
 * Relays requests for a settings section from QML to whatever connects to the signal, through one
 * process-lifetime object that C++ keeps owning.
 */
#include "ui/theme/SettingsLink.h"

#include <QJSEngine>

SettingsLink &SettingsLink::shared()
{
    static SettingsLink *instance = new SettingsLink;
    return *instance;
}

SettingsLink *SettingsLink::create(QQmlEngine *, QJSEngine *)
{
    SettingsLink *link = &shared();
    QJSEngine::setObjectOwnership(link, QJSEngine::CppOwnership);
    return link;
}

void SettingsLink::open(const QString &section)
{
    Q_EMIT openRequested(section);
}
