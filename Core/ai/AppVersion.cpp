/*
 * Asks Qt at each call, so a version set later on QCoreApplication shows in the next answer.
 */
#include "Core/ai/AppVersion.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace AppVersion {

QString current()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QString osDescription()
{
    return QSysInfo::prettyProductName();
}

} // namespace AppVersion
