#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct Meeting;

// Every note of the library as one Markdown file in a folder: "<id> <title>.md", the note or,
// without one, the transcript; names that meet ignoring case get " (2)", " (3)", …
namespace AllNotesExport {

struct Entry {
    QString id;
    QString folder;
    QString title;
};

[[nodiscard]] QList<Entry> entries(const QList<Meeting> &meetings);

// Writes the files (each atomically, replacing one of the same name); the names written, in
// order. Meetings with neither text get none; a failed write is skipped. Any thread.
QStringList write(const QList<Entry> &entries, const QString &folder);

} // namespace AllNotesExport
