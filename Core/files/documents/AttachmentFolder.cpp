/*
 * Manages the files attached to a meeting, kept in one subfolder of the meeting's folder. Listing
 * and the emptiness test share one filter for visible names, so they agree on what counts as an
 * attachment. Adding checks the folder, then the name, then the kind of file, and copies under a
 * name not yet taken; the result tells the outcome, and each attempt is logged. Removal accepts a
 * path only if its direct parent bears the subfolder's name.
 */
#include "Core/files/documents/AttachmentFolder.h"

#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/PathComponent.h"
#include "Core/files/documents/Attachment.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include <sys/stat.h>

namespace AttachmentFolder {

namespace {

const QString &folderName()
{
    static const QString name = QStringLiteral("attachments");
    return name;
}

QStringList visibleNames(const QString &meetingFolder)
{
    const QDir dir(folder(meetingFolder));
    if (!dir.exists())
        return {};
    // System entries include dangling links, which would otherwise be left out of the list. Names
    // with a leading dot are then dropped, while subfolders stay in.
    QStringList names
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
    return names;
}

} // namespace

QString folder(const QString &meetingFolder)
{
    return meetingFolder + QLatin1Char('/') + folderName();
}

QStringList list(const QString &meetingFolder)
{
    QStringList names = visibleNames(meetingFolder);
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The bare names are sorted before the folder is put in front of them. The order follows the
    // system's language and ignores case; names that compare equal keep their order from the
    // directory.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    const QString base = folder(meetingFolder) + QLatin1Char('/');
    for (QString &name : names)
        name.prepend(base);
    return names;
}

bool hasAny(const QString &meetingFolder)
{
    return !visibleNames(meetingFolder).isEmpty();
}

QString freeName(const QString &folder, const QString &name)
{
    QString candidate = name;
    const QString stem = Attachment::nameWithoutExtension(name);
    const QString ext = Attachment::extension(name);
    // With "a.pdf" and "a 1.pdf" present, "a.pdf" becomes "a 2.pdf". The number is put after the
    // original stem each time, so numbers do not pile up, and "dati.tar.gz" becomes "dati.tar
    // 1.gz".
    for (int counter = 1; FileIO::exists(folder + QLatin1Char('/') + candidate); ++counter) {
        candidate = stem + QLatin1Char(' ') + QString::number(counter);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
    }
    return candidate;
}

AddResult add(const QString &source, const QString &meetingFolder)
{
    const QString target = folder(meetingFolder);
    const QString sourceName = QFileInfo(source).fileName();
    // Only the "attachments" folder is made, inside a meeting folder that is still there: a
    // meeting trashed while its page was open is not brought back as an empty stub.
    if (!FileIO::realFolderUnder(meetingFolder, folderName(), true)) {
        const QString why = QCoreApplication::translate("AttachmentFolder", "la cartella della riunione non c'è più");
        Log::line(Log::Area::sync,
            QStringLiteral("allegato «") + sourceName + QStringLiteral("»: scoped=true reached=false coord=- copy=")
                + why);
        return {AddResult::Kind::failed, why};
    }

    // Linux has neither sandbox scopes nor file coordination: access is always granted and
    // the copy runs at once, so the copy is the one stage that can fail.
    bool reached = false;
    QString copyError;
    QString destination;
    // The name is checked before it becomes part of the destination path. On failure reached stays
    // false, which tells this case apart in the log.
    if (!PathComponent::isValid(sourceName)) {
        copyError = QCoreApplication::translate("AttachmentFolder", "nome di file non valido");
    } else {
        reached = true;
        struct stat st {
        };
        // A pipe or a device would never finish copying.
        if (::stat(QFile::encodeName(source).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            copyError = QCoreApplication::translate("AttachmentFolder", "non è un file regolare");
        } else {
            // QFile::copy does not overwrite an existing file but fails, hence the search for a
            // free name first.
            destination = target + QLatin1Char('/') + freeName(target, sourceName);
            QFile file(source);
            if (!file.copy(destination))
                copyError = file.errorString();
        }
    }

    // Written before the results below are returned, so success and failure both leave a line; "-"
    // after copy= means no error.
    Log::line(Log::Area::sync,
        QStringLiteral("allegato «") + sourceName + QStringLiteral("»: scoped=true reached=")
            + (reached ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" coord=- copy=")
            + (copyError.isEmpty() ? QStringLiteral("-") : copyError));

    if (!copyError.isEmpty())
        return {AddResult::Kind::failed, copyError};
    const QFileInfo copy(destination);
    // Only a notice: the copy stays in the folder. A file of exactly the limit still counts as
    // added.
    if (copy.exists() && copy.size() > cloudSizeLimit)
        return {AddResult::Kind::addedTooBig, {}};
    return {AddResult::Kind::added, {}};
}

Removal remove(const QString &path)
{
    const QFileInfo info(path);
    // Checked before the disk is looked at, so a path outside such a folder is refused whether or
    // not it exists.
    if (info.dir().dirName() != folderName() || !PathComponent::isValid(info.fileName()))
        return Removal::refused;
    // A file that is already gone is told apart from one that could not be deleted; a folder ends
    // as failed.
    if (!FileIO::exists(path))
        return Removal::missing;
    // QFile::remove never deletes a folder, and a symlink is removed, not followed.
    return QFile::remove(path) ? Removal::removed : Removal::failed;
}

} // namespace AttachmentFolder
