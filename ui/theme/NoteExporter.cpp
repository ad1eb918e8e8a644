/*
 * Offers the exports of NoteExport in a form a user interface can show: each export or share
 * returns an empty string, or a translated message to display. Exports write to a location the
 * caller supplies and, on failure, failureFor() inspects the target folder to find a specific
 * reason. Shares write into the private share folder and then hand the file to m_opener, which
 * runs only after a successful write.
 */
#include "ui/theme/NoteExporter.h"

#include "ui/theme/NoteExport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

NoteExporter::NoteExporter(QObject *parent)
    : QObject(parent)
    , m_opener([](const QUrl &file) {
        // Opens the folder that holds the file, not the file: for /tmp/x/note.md it opens /tmp/x.
        // m_opener is still handed the file's own URL.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
    })
{
}

QString NoteExporter::failureTitle()
{
    return tr("Esportazione non riuscita");
}

QString NoteExporter::exportFailureBody()
{
    return tr("Il file non è stato scritto: disco pieno o destinazione non scrivibile. Scegli un'altra cartella e "
              "riprova.");
}

QUrl NoteExporter::documentsFolder()
{
    // A fresh home has no Documents folder: the panel opens in one that is there.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QUrl::fromLocalFile(documents);
    return QUrl::fromLocalFile(QDir::homePath());
}

// Called after a write has failed, to explain it; the message reflects the folder as it is now,
// not at the moment of the write. For /a/b/note.pdf it examines /a/b.
QString NoteExporter::failureFor(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // The order matters: a missing folder would also fail the two tests below and get a less exact
    // message. When all three pass, the general text about a full disk or an unwritable
    // destination is used.
    if (!folder.exists())
        return tr("La cartella %1 non esiste: scegline un'altra e riprova.").arg(shownPath(folder.filePath()));
    if (!folder.isDir())
        return tr("%1 non è una cartella: scegline un'altra e riprova.").arg(shownPath(folder.filePath()));
    if (!folder.isWritable())
        return tr("Non puoi scrivere nella cartella %1: scegline un'altra e riprova.")
            .arg(shownPath(folder.filePath()));
    return exportFailureBody();
}

QString NoteExporter::shownPath(const QString &path)
{
    const QString home = QDir::homePath();
    // The slash keeps a sibling from matching: with the home /home/u, /home/u/a.pdf becomes
    // ~/a.pdf while /home/u2/a.pdf stays whole.
    if (!home.isEmpty() && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

namespace {

QString withError(const QString &body, const QString &error)
{
    return error.isEmpty() ? body : body + QStringLiteral("\n\n") + error;
}

} // namespace

QString NoteExporter::exportMarkdown(const QString &text, const QUrl &location)
{
    // A location that is not a local file, an empty URL included, writes nothing and returns no
    // message; the PDF and Word exports do the same.
    if (!location.isLocalFile())
        return {};
    auto written = NoteExport::writeMarkdown(text, location.toLocalFile());
    return written ? QString() : failureFor(location.toLocalFile());
}

// Only words the message and checks nothing, so it belongs after an export that returned an empty
// string.
QString NoteExporter::savedText(const QUrl &location)
{
    return tr("Nota esportata in %1.").arg(shownPath(location.toLocalFile()));
}

QString NoteExporter::exportPdf(
    const QString &markdown, const QString &title, const QString &date, const QUrl &location)
{
    if (!location.isLocalFile())
        return {};
    const QString path = location.toLocalFile();
    return NoteExport::writePdf(markdown, path, {title, date}) ? QString() : failureFor(path);
}

QString NoteExporter::exportWord(
    const QString &markdown, const QString &title, const QString &date, const QUrl &location)
{
    if (!location.isLocalFile())
        return {};
    const QString path = location.toLocalFile();
    // Besides the write's own result, a regular file must be found at the path before success is
    // reported.
    return NoteExport::writeWord(markdown, title, path, date) && QFileInfo(path).isFile() ? QString()
                                                                                          : failureFor(path);
}

QString NoteExporter::shareText(const QString &text, const QString &name)
{
    const QString body = tr("Il file da condividere non è stato preparato: disco pieno o cartella temporanea non "
                            "scrivibile. Riprova.");
    auto path = NoteExport::sharePath(name, QStringLiteral("md"));
    // Both failures keep the general text and add the underlying error after a blank line, since
    // the cause may lie in the share folder as well as in the write.
    if (!path)
        return withError(body, path.error());
    auto written = NoteExport::writeMarkdown(text, *path);
    if (!written)
        return withError(body, written.error());
    m_opener(QUrl::fromLocalFile(*path));
    return {};
}

QString NoteExporter::sharePdf(const QString &markdown, const QString &title, const QString &date, const QString &name)
{
    const QString body = tr("Il PDF da condividere non è stato preparato: disco pieno o cartella temporanea non "
                            "scrivibile. Riprova.");
    auto path = NoteExport::sharePath(name, QStringLiteral("pdf"));
    if (!path)
        return body;
    // An earlier PDF of the same name is removed first, because writePdf() ends by testing that a
    // non-empty file is there and a leftover could satisfy that test. When there is none, remove()
    // returns false and that is ignored.
    QFile::remove(*path);
    if (!NoteExport::writePdf(markdown, *path, {title, date}))
        return body;
    m_opener(QUrl::fromLocalFile(*path));
    return {};
}

void NoteExporter::printNote(const QString &markdown, const QString &title, const QString &date)
{
    NoteExport::printNote(markdown, {title, date});
}
