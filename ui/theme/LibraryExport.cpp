#include "ui/theme/LibraryExport.h"

#include "Core/base/FileIO.h"
#include "Core/files/SafeFileName.h"
#include "Core/store/Meeting.h"
#include "ui/theme/NoteExporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of a side file that is UTF-8 text; missing, unreadable or not UTF-8 counts as empty.
QByteArray sideText(const QString &folder, const QString &name)
{
    FileIO::DataRead read = FileIO::readData(folder + u'/' + name);
    if (!read.ok() || !FileIO::decodeUtf8(read.data))
        return {};
    return read.data;
}

bool blank(const QByteArray &text)
{
    return text.trimmed().isEmpty();
}

// The note written through a temporary file renamed into place, as FileIO::writeData does, but
// without waiting for the disk after each file: an export is a copy that can be made again, and
// ten thousand syncs would make it many times slower than copying the files.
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

namespace LibraryExport {

QList<Entry> entries(const QList<Meeting> &meetings)
{
    QList<Entry> list;
    list.reserve(meetings.size());
    for (const Meeting &meeting : meetings)
        list.append({meeting.id, meeting.folder, meeting.title});
    return list;
}

QByteArray document(const Entry &entry)
{
    const QByteArray note = sideText(entry.folder, QStringLiteral("notes.md"));
    const QByteArray mine = sideText(entry.folder, QStringLiteral("mynotes.md"));
    if (blank(mine))
        return note.isEmpty() ? sideText(entry.folder, QStringLiteral("transcript.txt")) : note;
    // A meeting of personal notes alone still opens with its title, as an AI note does.
    const QString title
        = entry.title.trimmed().isEmpty() ? QCoreApplication::translate("SafeFileName", "Nota") : entry.title.trimmed();
    QByteArray out = note.isEmpty() ? "# " + title.toUtf8() + '\n' : note;
    if (!out.endsWith('\n'))
        out += '\n';
    out += "\n## " + QCoreApplication::translate("LibraryExport", "Le mie note").toUtf8() + "\n\n" + mine;
    if (!out.endsWith('\n'))
        out += '\n';
    return out;
}

Result write(const QList<Entry> &entries, const QString &folder)
{
    // Reading and writing run side by side on the thread pool. The names are given in order,
    // so the same library always gets the same names.
    const QList<QByteArray> texts
        = QtConcurrent::blockingMapped(entries, [](const Entry &entry) { return document(entry); });
    struct File {
        QString name;
        QByteArray text;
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
        [folder](const File &file) { return writeUnsynced(folder + u'/' + file.name, file.text); });
    Result result;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (wrote.at(i))
            result.written.append(files.at(i).name);
        else
            ++result.failed;
    }
    return result;
}

QString resultText(int written, const QString &folder)
{
    return QCoreApplication::translate("LibraryExport", "%n note esportate in %1.", nullptr, written)
        .arg(NoteExporter::shownPath(folder));
}

QString failureText(int written, int failed, const QString &folder)
{
    if (failed == 0)
        return {};
    if (written == 0)
        return folder.isEmpty() ? NoteExporter::exportFailureBody()
                                : NoteExporter::failureFor(folder + QStringLiteral("/x.md"));
    return QCoreApplication::translate("LibraryExport",
        "Alcune note non sono state scritte: disco pieno o destinazione non scrivibile. Nella cartella ci sono "
        "solo quelle riuscite: libera spazio o scegli un'altra cartella e riprova.");
}

} // namespace LibraryExport
