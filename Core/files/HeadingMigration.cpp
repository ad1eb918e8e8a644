#include "Core/files/HeadingMigration.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace HeadingMigration {

namespace {

const QString s_key = SettingsKeys::didRenameActionsHeading.name();

qint64 modifiedNs(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

} // namespace

bool claim()
{
    Defaults &defaults = Defaults::shared();
    if (defaults.boolean(s_key).value_or(false))
        return false;
    defaults.set(s_key, true);
    return true;
}

int rewriteNotes()
{
    const QString oldHeading = QStringLiteral("## Azioni / To-do");
    const QString newHeading = QStringLiteral("## Azioni");
    const QDir root(Storage::recordingsDirectory());
    if (!root.exists())
        return 0;

    int count = 0;
    const QFileInfoList entries = root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Links are not followed: a meeting folder is a real folder of the root.
        if (entry.isSymLink() || !entry.isDir())
            continue;
        const QString notes = entry.filePath() + QStringLiteral("/notes.md");
        // A note that is not valid UTF-8 is left as it is.
        FileIO::TextRead read = FileIO::readText(notes);
        if (!read.ok() || !read.text.contains(oldHeading))
            continue;
        NoteHistory::snapshotBeforeWriting(notes, entry.fileName(), NoteHistory::Reason::edit, false);
        read.text.replace(oldHeading, newHeading);
        // The user may have saved the note since it was read (the window is open meanwhile): a
        // note written since is theirs, and stays.
        if (modifiedNs(notes) != read.mtimeNs)
            continue;
        if (FileIO::writeText(notes, read.text))
            ++count;
    }
    if (count > 0) {
        Log::line(Log::Area::sync,
            QStringLiteral("intestazione «Azioni / To-do» → «Azioni» in ") + QString::number(count)
                + QStringLiteral(" note"));
    }
    return count;
}

void runOnce()
{
    if (claim())
        (void)rewriteNotes();
}

} // namespace HeadingMigration
