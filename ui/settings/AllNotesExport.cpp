#include "ui/settings/AllNotesExport.h"

#include "Core/base/FileIO.h"
#include "Core/files/SafeFileName.h"
#include "Core/store/Meeting.h"

#include <QSet>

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
    QStringList written;
    QSet<QString> used;
    for (const Entry &entry : entries) {
        QString text = sideText(entry.folder, QStringLiteral("notes.md"));
        if (text.isEmpty())
            text = sideText(entry.folder, QStringLiteral("transcript.txt"));
        if (text.isEmpty())
            continue;
        const QString base = entry.id + u' ' + SafeFileName::make(entry.title, 60);
        QString name = base;
        for (int n = 2; used.contains(name.toLower()); ++n)
            name = base + QStringLiteral(" (") + QString::number(n) + u')';
        used.insert(name.toLower());
        const QString file = name + QStringLiteral(".md");
        if (FileIO::writeText(folder + u'/' + file, text))
            written.append(file);
    }
    return written;
}

} // namespace AllNotesExport
