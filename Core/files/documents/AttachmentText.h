#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The text of an attached file for the AI: read by kind, cleaned, capped, and kept in a small
// cache ("attachment-text" in the application-support folder) so an unchanged file is parsed once.
namespace AttachmentText {

inline constexpr qint64 maxFileSize = 41'943'040; // 40 MiB, still accepted
inline constexpr int maxCharacters = 12'000;
inline constexpr int maxCacheEntries = 300;

// pdf, txt, text, md, markdown, rtf, csv, tsv, log, json, vtt, srt, docx, doc, odt.
[[nodiscard]] const QSet<QString> &readableExtensions();

// The cleaned text, or none when the file is of another kind, unreadable, empty, larger than
// the limit, or yields no text. Reads and may write and prune the cache; never reports errors.
[[nodiscard]] std::optional<QString> text(const QString &path);

[[nodiscard]] QString cacheFolder();
// 32 lower-case hex digits of SHA-256("path|size|mtime") and ".txt".
[[nodiscard]] QString cacheFileName(const QString &path, qint64 size, qint64 mtimeSeconds);

// Raw text by the lower-cased extension; none when the file cannot be read as its kind.
[[nodiscard]] std::optional<QString> extract(const QString &path);
// Trims line ends, keeps one empty line of each run, trims the whole, caps at 12,000 characters
// with "\n[…allegato troncato]".
[[nodiscard]] QString tidy(const QString &raw);
// Keeps the newest 300 entries.
void prune();

// Tests: the program that reads legacy .doc files (empty: "catdoc" on PATH).
void setDocReaderForTests(const QString &program);
// Tests: the PDF helper program (empty: "norvane-pdftext" beside the running program, else on PATH).
void setPdfReaderForTests(const QString &program);

} // namespace AttachmentText
