#pragma once

#include "ui/theme/NoteLayout.h"

#include <QList>
#include <QString>

#include <expected>

class QPagedPaintDevice;

// The files a note leaves the application as: Markdown, A4 PDF, RTF, a printout, and the
// copies for sharing, made in a private folder of our own.
namespace NoteExport {

inline constexpr double pageWidth = 595; // A4, points
inline constexpr double pageHeight = 842;
inline constexpr double margin = 56;

// What a document says above the note: the title (of the meeting, the question, the entry) and
// its date, either of them empty when there is none.
struct Heading {
    QString title;
    QString date;
};

// The note's paragraphs under its heading. A note that opens with a "# " line has its own title:
// the heading's title is not repeated above it, and the date follows that line. Otherwise the
// title comes first in bold 22 points, then the date, then the note.
[[nodiscard]] QList<NoteLayout::Paragraph> document(const QString &markdown, const Heading &heading = {});
// The document's title: the heading's, else the note's own "# " line.
[[nodiscard]] QString documentTitle(const QString &markdown, const Heading &heading);

// Atomic: a failed write leaves the earlier file as it was.
[[nodiscard]] std::expected<void, QString> writeMarkdown(const QString &text, const QString &path);
// True when the PDF was written completely; its Title is the document's title.
[[nodiscard]] bool writePdf(const QString &markdown, const QString &path, const Heading &heading = {});
// The RTF document under its heading (document()); written atomically.
[[nodiscard]] bool writeWord(
    const QString &markdown, const QString &title, const QString &path, const QString &date = {});
[[nodiscard]] QByteArray rtf(const QString &markdown, const QString &title, const QString &date = {});

// Lays the paragraphs out on the device's pages (its page layout must be set); false when
// painting fails.
bool paint(const QList<NoteLayout::Paragraph> &paragraphs, QPagedPaintDevice &device);

// Shows the print dialog and prints the note under its heading on A4 pages; the printer's
// settings stay for later jobs.
void printNote(const QString &markdown, const Heading &heading = {});

// The private folder for files handed to other applications: "norvane-share" under the runtime
// folder (else the cache folder), mode 0700, refused when it is a link or not ours.
[[nodiscard]] std::expected<QString, QString> shareFolder();
// The file's location in the share folder for a base name and an extension, the name made safe.
[[nodiscard]] std::expected<QString, QString> sharePath(const QString &name, const QString &extension);

} // namespace NoteExport
