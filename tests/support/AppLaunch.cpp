/*
 * Prepares the settings a child application reads at launch, and picks the storage root out of
 * what it prints on standard error.
 */
#include "tests/support/AppLaunch.h"

#include "Core/base/Defaults.h"

#include <QDir>
#include <QFileInfo>

namespace AppLaunch {

QString defaultsPath(const QString &configHome)
{
    return configHome + QStringLiteral("/Norvane/defaults.json");
}

bool writeDefaults(const QString &configHome, const QString &recordingsFolder)
{
    const QString path = defaultsPath(configHome);
    // The parent folder is made first, as a new configuration home does not have it yet.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    Defaults defaults(path);
    return defaults.set(QStringLiteral("recordingsFolder"), recordingsFolder)
        && defaults.set(QStringLiteral("didCompleteOnboarding"), true);
}

std::optional<QString> storageRoot(const QByteArray &standardError)
{
    static const QByteArray label = QByteArrayLiteral("storage root: ");
    const qsizetype at = standardError.indexOf(label);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + label.size();
    const qsizetype end = standardError.indexOf('\n', start);
    // No newline yet means the path may still be cut short, so the caller should try again with
    // more output.
    if (end < 0)
        return std::nullopt;
    return QString::fromUtf8(standardError.mid(start, end - start));
}

} // namespace AppLaunch
