#pragma once

#include <QString>

#include <expected>

class QPagedPaintDevice;

// The files a note leaves the application as: Markdown, A4 PDF, RTF, a printout, and the
// copies for sharing, made in a private folder of our own.
namespace NoteExport {

inline constexpr double pageWidth = 595; // A4, points
inline constexpr double pageHeight = 842;
inline constexpr double margin = 56;

// Atomic: a failed write leaves the earlier file as it was.
[[nodiscard]] std::expected<void, QString> writeMarkdown(const QString &text, const QString &path);
// True when the PDF was written completely.
[[nodiscard]] bool writePdf(const QString &markdown, const QString &path);
// The RTF document, with a bold title line first when the title is not empty; written atomically.
[[nodiscard]] bool writeWord(const QString &markdown, const QString &title, const QString &path);
[[nodiscard]] QByteArray rtf(const QString &markdown, const QString &title);

// Lays the note out on the device's pages (its page layout must be set); false when painting fails.
bool paint(const QString &markdown, QPagedPaintDevice &device);

// Shows the print dialog and prints the note on A4 pages; the printer's settings stay for later jobs.
void printNote(const QString &markdown);

// The private folder for files handed to other applications: "norvane-share" under the runtime
// folder (else the cache folder), mode 0700, refused when it is a link or not ours.
[[nodiscard]] std::expected<QString, QString> shareFolder();
// The file's location in the share folder for a base name and an extension, the name made safe.
[[nodiscard]] std::expected<QString, QString> sharePath(const QString &name, const QString &extension);

} // namespace NoteExport
