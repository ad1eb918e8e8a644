#include "ui/settings/AllNotesExport.h"

#include "Core/base/FileIO.h"
#include "Core/files/SafeFileName.h"
#include "Core/store/Meeting.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace {

// The text of a side file; missing, unreadable or not UTF-8 counts as empty.
QString sideText(const QString &folder, const QString &name)
{
    const FileIO::TextRead read = FileIO::readText(folder + u'/' + name);
    return read.ok() ? read.text : QString();
}

} // namespace

namespace AllNotesExport {

QList<Entry> entries(const QList<Meeting> &meetings)
{
    QList<Entry> list;
    list.reserve(meetings.size());
    for (const Meeting &meeting : meetings)
        list.append({meeting.id, meeting.folder, meeting.title});
    return list;
}

QStringList write(const QList<Entry> &entries, const QString &folder)
{
    // Reading and writing run side by side on the thread pool: each write waits for its own
    // sync to the disk, which a long library would otherwise pay one file after another. The
    // names are given in order, so the same library always gets the same names.
    const QStringList texts = QtConcurrent::blockingMapped(entries, [](const Entry &entry) {
        QString text = sideText(entry.folder, QStringLiteral("notes.md"));
        return text.isEmpty() ? sideText(entry.folder, QStringLiteral("transcript.txt")) : text;
    });
    struct File {
        QString name;
        QString text;
    };
    QList<File> files;
    QSet<QString> used;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (texts.at(i).isEmpty())
            continue;
        const Entry &entry = entries.at(i);
        const QString base = entry.id + u' ' + SafeFileName::make(entry.title, 60);
        QString name = base;
        for (int n = 2; used.contains(name.toLower()); ++n)
            name = base + QStringLiteral(" (") + QString::number(n) + u')';
        used.insert(name.toLower());
        files.append({name + QStringLiteral(".md"), texts.at(i)});
    }
    const QList<bool> wrote = QtConcurrent::blockingMapped(files,
        [folder](const File &file) { return FileIO::writeText(folder + u'/' + file.name, file.text).has_value(); });
    QStringList written;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (wrote.at(i))
            written.append(files.at(i).name);
    }
    return written;
}

} // namespace AllNotesExport
