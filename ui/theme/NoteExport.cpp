/*
 * Turns a note's Markdown into paragraphs under a heading and delivers them as PDF, RTF or print,
 * or writes the Markdown text unchanged. document() builds the one paragraph list that the PDF,
 * RTF and print routes share, so a change there shows in all three. PDF and print both go through
 * paint(), which lays the text out in points and scales it to the device. Separately,
 * shareFolder() and sharePath() prepare the place for files handed to other applications, checking
 * the folder anew at each call.
 */
#include "ui/theme/NoteExport.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/SafeFileName.h"
#include "ui/theme/NoteLayout.h"
#include "ui/theme/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace NoteExport {

namespace {

// Margins are given in points and match those paint() subtracts from the page. The painter's
// origin then falls on the corner of the text column, and paint() adds no margin of its own.
QPageLayout a4()
{
    return QPageLayout(QPageSize(QPageSize::A4),
        QPageLayout::Portrait,
        QMarginsF(margin, margin, margin, margin),
        QPageLayout::Point);
}

// The text of the note's first line when that line is a "# " title; none otherwise.
std::optional<QString> ownTitle(const QString &markdown)
{
    // Blank lines are skipped and the first line with text decides. "\n# Budget" gives "Budget";
    // "## Budget" gives none, and so does a bare "# ", which trimming shortens to "#".
    for (const QStringView line : QStringView(markdown).split(u'\n')) {
        const QString trimmed = TextKit::trimSpacesAndTabs(line.toString());
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QStringLiteral("# ")))
            return trimmed.mid(2);
        return std::nullopt;
    }
    return std::nullopt;
}

NoteLayout::Paragraph dateLine(const QString &date)
{
    return NoteLayout::Paragraph{{NoteLayout::Run{date, false}}, 11, 0, 12, 2};
}

} // namespace

QList<NoteLayout::Paragraph> document(const QString &markdown, const Heading &heading)
{
    QList<NoteLayout::Paragraph> paragraphs = NoteLayout::paragraphs(markdown);
    const QString date = heading.date.trimmed();
    if (ownTitle(markdown)) {
        // Index 1 is right after the note's own title, its first paragraph. The emptiness test
        // matters because inserting at 1 in an empty list would be out of range.
        if (!date.isEmpty() && !paragraphs.isEmpty())
            paragraphs.insert(1, dateLine(date));
        return paragraphs;
    }
    QList<NoteLayout::Paragraph> above;
    if (!heading.title.isEmpty())
        above.append(NoteLayout::Paragraph{{NoteLayout::Run{heading.title, true}}, 22, 0, date.isEmpty() ? 10 : 2, 2});
    if (!date.isEmpty())
        above.append(dateLine(date));
    return above + paragraphs;
}

// The order of preference is the reverse of document()'s: with the heading "Riunione" over a note
// that opens with "# Budget", the file's title is "Riunione" while the page shows "Budget".
QString documentTitle(const QString &markdown, const Heading &heading)
{
    if (!heading.title.trimmed().isEmpty())
        return heading.title.trimmed();
    return ownTitle(markdown).value_or(QString());
}

std::expected<void, QString> writeMarkdown(const QString &text, const QString &path)
{
    return FileIO::writeText(path, text);
}

// Lays out in a column of 483 by 730 points (595 and 842 less two margins of 56), sorts the lines
// by page, then draws page by page. The QTextDocument must outlive the drawing, as each stored
// QTextLine points into its layout.
bool paint(const QList<NoteLayout::Paragraph> &paragraphs, QPagedPaintDevice &device)
{
    const double columnWidth = pageWidth - 2 * margin;
    const double columnHeight = pageHeight - 2 * margin;
    QTextDocument document;
    NoteLayout::fill(document, paragraphs);
    document.setPageSize(QSizeF(columnWidth, columnHeight));

    // Line by line, each on the page the layout put it on: a block that runs over a page break
    // must not leave its later lines, clipped but present, on the earlier page.
    struct Placed {
        QTextLine line;
        QPointF origin;
    };
    // At least one page, so the clamp below has a valid range and an empty note still yields a
    // blank sheet.
    QList<QList<Placed>> pages(std::max(1, document.pageCount()));
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // A line's y is relative to its block. For a block at 700 and a line at 40 within it,
            // top is 740, which falls on page 1; the origin becomes 700 - 730 = -30, and draw()
            // adds the line's own 40, putting it 10 points below the top of that page.
            const double top = box.top() + line.y();
            const auto page = std::clamp(qsizetype(top / columnHeight), qsizetype(0), pages.size() - 1);
            pages[page].append({line, QPointF(box.left(), box.top() - double(page) * columnHeight)});
        }
    }

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // One document unit is one point on the page.
    const double scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    painter.setPen(Qt::black);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        // begin() has already opened the first page, so a new one is asked for from the second on.
        if (page > 0 && !device.newPage())
            return false;
        for (const Placed &placed : pages.at(page))
            placed.line.draw(&painter, placed.origin);
    }
    return painter.end();
}

bool writePdf(const QString &markdown, const QString &path, const Heading &heading)
{
    {
        // The writer lives in an inner block so that it is destroyed, and has let go of the file,
        // before the file is looked at below. The page layout is set before paint(), which begins
        // the painter on it.
        QPdfWriter writer(path);
        writer.setPageLayout(a4());
        writer.setCreator(QStringLiteral("Norvane"));
        writer.setTitle(documentTitle(markdown, heading));
        if (!paint(document(markdown, heading), writer))
            return false;
    }
    return QFileInfo(path).isFile() && QFileInfo(path).size() > 0;
}

QByteArray rtf(const QString &markdown, const QString &title, const QString &date)
{
    return RtfWriter::document(document(markdown, Heading{title, date}));
}

// The bytes are RTF whatever extension the path has. Title, path and date are neighbouring
// strings, in another order than in rtf(), so a swapped argument would still compile.
bool writeWord(const QString &markdown, const QString &title, const QString &path, const QString &date)
{
    return FileIO::writeData(path, rtf(markdown, title, date)).has_value();
}

void printNote(const QString &markdown, const Heading &heading)
{
    // Static, so the chosen printer and its options survive between calls. Page layout and job
    // name are set again each time, before the dialog, so a paper size picked for the last job is
    // not carried over.
    static QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(a4());
    printer.setDocName(documentTitle(markdown, heading));
    QPrintDialog dialog(&printer);
    if (dialog.exec() == QDialog::Accepted)
        paint(document(markdown, heading), printer);
}

std::expected<QString, QString> shareFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        return std::unexpected(QStringLiteral("no runtime or cache folder"));
    // mkdir() below makes a single level, so the parent must exist first. If this fails, mkdir()
    // fails as well and its error is the one returned.
    QDir().mkpath(base);
    const QString folder = QDir(base).filePath(QStringLiteral("norvane-share"));
    const QByteArray native = QFile::encodeName(folder);
    // The mode is given at creation, so the folder is at no moment open to other users. One that
    // already exists is accepted here and judged by the checks that follow.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(QString::fromLocal8Bit(strerror(errno)));
    struct stat info {
    };
    // lstat() looks at the entry itself, so a link to a folder fails the directory test instead of
    // being followed. The owner is compared with the effective user, the one files are created as.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return std::unexpected(QStringLiteral("%1 is not a private folder").arg(folder));
    // Reached for our own folder alone: an existing one with mode 0755 is narrowed to 0700, and so
    // is one whose owner bits the umask cut at creation.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return std::unexpected(QString::fromLocal8Bit(strerror(errno)));
    return folder;
}

std::expected<QString, QString> sharePath(const QString &name, const QString &extension)
{
    auto folder = shareFolder();
    if (!folder)
        return std::unexpected(folder.error());
    return QDir(*folder).filePath(SafeFileName::make(name, 120) + u'.' + extension);
}

} // namespace NoteExport
