#include "ui/theme/NoteExporter.h"

#include "Core/base/SaveTarget.h"
#include "ui/theme/NoteExport.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>

NoteExporter::NoteExporter(QObject *parent)
    : QObject(parent)
    , m_opener([](const QUrl &file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
    })
{
}

QString NoteExporter::failureTitle()
{
    return tr("Esportazione non riuscita");
}

namespace {

QString withError(const QString &body, const QString &error)
{
    return error.isEmpty() ? body : body + QStringLiteral("\n\n") + error;
}

} // namespace

QString NoteExporter::exportMarkdown(const QString &text, const QUrl &location)
{
    if (!location.isLocalFile())
        return {};
    auto written = NoteExport::writeMarkdown(text, location.toLocalFile());
    return written ? QString() : SaveTarget::failureFor(location.toLocalFile());
}

QString NoteExporter::savedText(const QUrl &location)
{
    return tr("Nota esportata in %1.").arg(SaveTarget::shownPath(location.toLocalFile()));
}

QString NoteExporter::exportPdf(
    const QString &markdown, const QString &title, const QString &date, const QUrl &location)
{
    if (!location.isLocalFile())
        return {};
    const QString path = location.toLocalFile();
    return NoteExport::writePdf(markdown, path, {title, date}) ? QString() : SaveTarget::failureFor(path);
}

QString NoteExporter::exportWord(
    const QString &markdown, const QString &title, const QString &date, const QUrl &location)
{
    if (!location.isLocalFile())
        return {};
    const QString path = location.toLocalFile();
    return NoteExport::writeWord(markdown, title, path, date) && QFileInfo(path).isFile()
        ? QString()
        : SaveTarget::failureFor(path);
}

QString NoteExporter::shareText(const QString &text, const QString &name)
{
    const QString body = tr("Il file da condividere non è stato preparato: disco pieno o cartella temporanea non "
                            "scrivibile. Riprova.");
    auto path = NoteExport::sharePath(name, QStringLiteral("md"));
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
