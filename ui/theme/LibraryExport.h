#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct Meeting;

// The notes of many meetings as Markdown files in one folder, "<id> <title>.md" each, holding
// what the meeting holds: its AI note, then its own notes (the actions written by hand among
// them) under "## Le mie note", or, with neither, its transcript. Names that meet ignoring case
// get " (2)", " (3)", … The whole library's export and the sidebar's export of a selection.
namespace LibraryExport {

struct Entry {
    QString id;
    QString folder;
    QString title;
};

struct Result {
    QStringList written; // the names, in the entries' order
    int failed = 0;
};

[[nodiscard]] QList<Entry> entries(const QList<Meeting> &meetings);

// The file of one meeting; empty when it holds no text. A note alone is copied byte for byte.
[[nodiscard]] QByteArray document(const Entry &entry);

// Writes the files, each replacing one of the same name through a rename, so that a full disk
// never leaves a cut file in place of an earlier export. Meetings without text get none. Any
// thread: the reads and writes run on the thread pool.
[[nodiscard]] Result write(const QList<Entry> &entries, const QString &folder);

// "3 note esportate in ~/Documenti." for what was written.
[[nodiscard]] QString resultText(int written, const QString &folder);
// Why some or all were not written into `folder` (a folder that is not there, one that takes no
// writing, else a full disk), with what to do; empty when none failed.
[[nodiscard]] QString failureText(int written, int failed, const QString &folder);

} // namespace LibraryExport
