#include "ui/settings/AllNotesExport.h"

#include "Core/base/FileIO.h"
#include "Core/files/SafeFileName.h"
#include "Core/store/Meeting.h"
#include "Core/store/ReadingPool.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text of a side file; missing, unreadable or not UTF-8 counts as empty.
QString sideText(const QString &folder, const QString &name)
{
    const FileIO::TextRead read = FileIO::readText(folder + u'/' + name);
    return read.ok() ? read.text : QString();
}

// The note written through a temporary file renamed into place, as FileIO::writeText does,
// but without waiting for the disk after each file: an export is a copy that can be made
// again, and ten thousand syncs would make it many times slower than copying the files.
bool writeUnsynced(const QString &path, const QByteArray &data)
{
    if (!FileIO::mayWrite(path) || !FileIO::isRegularOrMissing(path))
        return false;
    const QFileInfo target(path);
    QByteArray temporary
        = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool written = ::fchmod(fd, 0644) == 0 && done == data.size();
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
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
    // Reading and writing run side by side on the thread pool. The names are given in order,
    // so the same library always gets the same names.
    const QStringList texts = ReadingPool::blockingMapped(entries, [](const Entry &entry) {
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
    const QList<bool> wrote = ReadingPool::blockingMapped(files,
        [folder](const File &file) { return writeUnsynced(folder + u'/' + file.name, file.text.toUtf8()); });
    QStringList written;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (wrote.at(i))
            written.append(files.at(i).name);
    }
    return written;
}

} // namespace AllNotesExport
