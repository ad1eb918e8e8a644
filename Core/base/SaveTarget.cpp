/*
 * Picks the folder a save starts in and words a failed write for the user. The cause of the
 * failure is not passed in: the target's folder is examined again, and the general text is used
 * when nothing is wrong with it.
 */
#include "Core/base/SaveTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QUrl SaveTarget::documentsFolder()
{
    // A fresh home has no Documents folder: the panel opens in one that is there.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QUrl::fromLocalFile(documents);
    return QUrl::fromLocalFile(QDir::homePath());
}

QString SaveTarget::shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    // The slash keeps a sibling out: with home "/home/ab", "/home/abc/x" stays whole, while
    // "/home/ab/x" becomes "~/x".
    if (!home.isEmpty() && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

QString SaveTarget::failureFor(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // Existence comes first because isDir() is also false for a missing folder, which would then
    // get the wrong message.
    if (!folder.exists())
        return tr("La cartella %1 non esiste: scegline un'altra e riprova.").arg(shownPath(folder.filePath()));
    if (!folder.isDir())
        return tr("%1 non è una cartella: scegline un'altra e riprova.").arg(shownPath(folder.filePath()));
    if (!folder.isWritable())
        return tr("Non puoi scrivere nella cartella %1: scegline un'altra e riprova.")
            .arg(shownPath(folder.filePath()));
    return failureBody();
}

QString SaveTarget::failureBody()
{
    return tr("Il file non è stato scritto: disco pieno o destinazione non scrivibile. Scegli un'altra cartella e "
              "riprova.");
}
