#include "Core/files/HeadingMigration.h"

#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/SettingsKeys.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/Storage.h"

#include <QDir>
#include <QFileInfo>

namespace HeadingMigration {

namespace {
const QString s_key = SettingsKeys::didRenameActionsHeading.name();
} // namespace

void runOnce()
{
    Defaults &defaults = Defaults::shared();
    if (defaults.boolean(s_key).value_or(false))
        return;
    // Marked before any note is touched, so an interrupted run is never repeated.
    defaults.set(s_key, true);

    const QString oldHeading = QStringLiteral("## Azioni / To-do");
    const QString newHeading = QStringLiteral("## Azioni");
    const QDir root(Storage::recordingsDirectory());
    if (!root.exists())
        return;

    int count = 0;
    const QFileInfoList entries = root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        // Links are not followed: a meeting folder is a real folder of the root.
        if (entry.isSymLink() || !entry.isDir())
            continue;
        const QString notes = entry.filePath() + QStringLiteral("/notes.md");
        // A note that is not valid UTF-8 is left as it is.
        std::optional<QString> text = FileIO::textOrNone(notes);
        if (!text || !text->contains(oldHeading))
            continue;
        NoteHistory::snapshotBeforeWriting(notes, entry.fileName(), NoteHistory::Reason::edit, false);
        text->replace(oldHeading, newHeading);
        if (FileIO::writeText(notes, *text))
            ++count;
    }
    if (count > 0) {
        Log::line(Log::Area::sync,
            QStringLiteral("intestazione «Azioni / To-do» → «Azioni» in ") + QString::number(count)
                + QStringLiteral(" note"));
    }
}

} // namespace HeadingMigration
