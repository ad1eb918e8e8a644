/*
 * Resolves where data lies from two stored settings, the platform's data location and the paths
 * themselves. A stored recordings folder wins; without one the root is "Recordings" in the
 * application folder. Asking for the root runs the legacy move first, and this order matters
 * because creating the default root early would get in the way of that move. The iCloud and
 * migration queries also look at the disk, while naming a cloud service works on the text of the
 * path alone.
 */
#include "Core/files/Storage.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace {

const QString kRecordingsFolderKey = SettingsKeys::recordingsFolder.name();
const QString kMigratedFromKey = SettingsKeys::migratedFromFolder.name();

QString withoutTrailingSlash(QString path)
{
    // The size test keeps the file system root: "/a//" becomes "/a", but "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A missing setting and an empty text give the same answer, so callers have a single "not set"
// case.
std::optional<QString> storedText(const QString &key)
{
    std::optional<QString> text = Defaults::shared().string(key);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

namespace Storage {

std::optional<QString> userDataDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    QDir().mkpath(base);
    return withoutTrailingSlash(base);
}

QString appSupportDirectory()
{
    const std::optional<QString> base = userDataDirectory();
    // qFatal ends the process, so the base is present from here on. Callers that can live without
    // a folder use appSupportPath() instead.
    if (!base)
        qFatal("Norvane: no per-user data folder available");
    const QString folder = *base + QStringLiteral("/Norvane");
    QDir().mkpath(folder);
    return folder;
}

std::optional<QString> appSupportPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    return withoutTrailingSlash(base) + QStringLiteral("/Norvane");
}

QString recordingsDirectory()
{
    // Must come before the default root is made: the migration renames the legacy folder in one
    // step only while "Norvane" does not exist, and an existing "Recordings" would keep the legacy
    // one from being moved.
    Migration::runOnce();
    // A custom root on a drive that is not mounted must not reappear, empty, on the system
    // disk: the drive would hide it when mounted again.
    if (std::optional<QString> custom = storedText(kRecordingsFolderKey))
        return withoutTrailingSlash(*custom);
    const QString root = appSupportDirectory() + QStringLiteral("/Recordings");
    QDir().mkpath(root); // a failure shows in the callers' own reads and writes
    return root;
}

bool libraryAvailable()
{
    // The default root has just been created by this call, so false mostly concerns a custom root
    // that is absent. A plain file at that path counts as unavailable too.
    return QFileInfo(recordingsDirectory()).isDir();
}

std::optional<QString> customFolder()
{
    std::optional<QString> custom = storedText(kRecordingsFolderKey);
    if (!custom)
        return std::nullopt;
    return withoutTrailingSlash(*custom);
}

std::optional<QString> cloudServiceForPath(const QString &rawPath)
{
    const QString path = withoutTrailingSlash(rawPath);
    if (path.contains(u"/Mobile Documents/com~apple~CloudDocs"))
        return QStringLiteral("iCloud Drive");
    // "/h/Library/CloudStorage/Dropbox-Team/Notes" splits into "/h" and "Dropbox-Team/Notes"; the
    // first component of the second piece, "Dropbox-Team", is the provider and reads "Dropbox". A
    // provider that matches no known prefix is returned as its folder name.
    const QStringList pieces = path.split(QStringLiteral("/Library/CloudStorage/"));
    if (pieces.size() >= 2) {
        const QString provider = pieces.at(1).split(QLatin1Char('/')).constFirst();
        if (provider.startsWith(u"Dropbox"))
            return QStringLiteral("Dropbox");
        if (provider.startsWith(u"GoogleDrive"))
            return QStringLiteral("Google Drive");
        if (provider.startsWith(u"OneDrive"))
            return QStringLiteral("OneDrive");
        return provider;
    }
    // The slashes make the whole component match, so "/MyDropbox/" does not count. The second test
    // covers the service folder itself, whose trailing slash was cut above.
    if (path.contains(u"/Dropbox/") || path.endsWith(u"/Dropbox"))
        return QStringLiteral("Dropbox");
    // No closing slash here or for OneDrive below, so a component that goes on after the service
    // name, such as "/OneDrive - Team", matches as well.
    if (path.contains(u"/Google Drive"))
        return QStringLiteral("Google Drive");
    if (path.contains(u"/OneDrive"))
        return QStringLiteral("OneDrive");
    return std::nullopt;
}

std::optional<QString> cloudFolderService()
{
    const std::optional<QString> custom = customFolder();
    if (!custom)
        return std::nullopt;
    return cloudServiceForPath(*custom);
}

std::optional<QString> migratedFrom()
{
    // The setting stays stored when the old folder is gone; it is only no longer reported.
    std::optional<QString> previous = storedText(kMigratedFromKey);
    if (!previous || !FileIO::exists(*previous))
        return std::nullopt;
    return withoutTrailingSlash(*previous);
}

std::optional<QString> iCloudDriveParent()
{
    const QString folder = QDir::homePath() + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
    if (!FileIO::exists(folder))
        return std::nullopt;
    return folder;
}

bool isUsingICloud()
{
    // True needs both the drive folder on disk and a custom root whose path begins with it; the
    // default root never counts.
    const std::optional<QString> drive = iCloudDriveParent();
    const std::optional<QString> stored = storedText(kRecordingsFolderKey);
    if (!drive || !stored)
        return false;
    return stored->startsWith(*drive);
}

void adoptDefaultFolder(const QString &migratedFrom)
{
    // The old folder is recorded before the custom root is dropped, and no file is moved here.
    // From the removal on, recordingsDirectory() answers with the default root.
    Defaults::shared().set(kMigratedFromKey, withoutTrailingSlash(migratedFrom));
    Defaults::shared().remove(kRecordingsFolderKey);
}

} // namespace Storage

namespace Migration {

void migrateLegacyFolder()
{
    const std::optional<QString> base = Storage::userDataDirectory();
    if (!base)
        return;
    const QString legacy = *base + QStringLiteral("/Velloro");
    const QString current = *base + QStringLiteral("/Norvane");
    if (!FileIO::exists(legacy))
        return;
    // With no current folder the whole legacy folder changes its name at once; the merge below is
    // for the case where both exist.
    if (!FileIO::exists(current)) {
        QDir().rename(legacy, current);
        return;
    }
    QDir legacyDir(legacy);
    if (!legacyDir.exists())
        return;
    // Hidden and system entries are listed too, so that dot files and dangling links move along;
    // one left unlisted would keep the legacy folder from being empty.
    const QStringList children
        = legacyDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool allMoved = true;
    for (const QString &child : children) {
        // An entry already present in the current folder wins. With "Recordings" in both and
        // "a.json" only in the legacy folder, "a.json" moves, "Recordings" stays behind and the
        // legacy folder is kept.
        const QString target = current + QLatin1Char('/') + child;
        if (FileIO::exists(target) || !QDir().rename(legacy + QLatin1Char('/') + child, target))
            allMoved = false; // left in place, never deleted
    }
    if (allMoved)
        QDir().rmdir(legacy);
}

void runOnce()
{
    static std::once_flag once;
    // The migration takes its paths from userDataDirectory(), which does not come back here.
    // Calling recordingsDirectory() from inside it would enter the same once-flag again and hang.
    std::call_once(once, migrateLegacyFolder);
}

} // namespace Migration
