#include "Core/store/MeetingStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/Storage.h"
#include "Core/store/LibraryFolders.h"
#include "Core/store/MetaFile.h"

#include <QDir>

#include <algorithm>

QList<Meeting> MeetingStore::taccuinoMeetings() const
{
    QList<Meeting> entries = list(LibraryFolders::taccuinoDir());
    std::stable_sort(entries.begin(), entries.end(), [](const Meeting &a, const Meeting &b) {
        return a.date > b.date;
    });
    return entries;
}

Meeting MeetingStore::saveToTaccuino(const QString &title, const QString &markdown, bool isDebrief)
{
    const QString notebook = LibraryFolders::taccuinoDir();
    QDateTime time = m_clock();
    const QString name = LibraryFolders::freeMeetingName(time);
    const QString folder = notebook + u'/' + name;
    (void)QDir().mkpath(folder);

    const QString trimmed = TextKit::trimWhitespaceAndNewlines(title);
    QJsonObject meta{{QStringLiteral("taccuino"), true}};
    if (!trimmed.isEmpty())
        meta.insert(QStringLiteral("title"), trimmed);
    if (isDebrief)
        meta.insert(QStringLiteral("debrief"), true);
    writeMeta(folder, meta);
    (void)FileIO::writeText(folder + QStringLiteral("/notes.md"), markdown);

    reload();
    if (std::optional<Meeting> loaded = meeting(folder))
        return *loaded;
    Meeting made;
    made.id = name;
    made.folder = folder;
    made.date = time;
    made.title = trimmed.isEmpty() ? MeetingStore::title(folder, time) : trimmed;
    made.isDebrief = isDebrief;
    return made;
}

void MeetingStore::promoteFromTaccuino(const Meeting &entry, const std::optional<QString> &project)
{
    const QString destination = Storage::recordingsDirectory() + u'/' + entry.id;
    // A meeting of the same name in the library is never replaced: the entry stays.
    if (LibraryFolders::moveNoReplace(entry.folder, destination)) {
        (void)MetaFile::update(destination, [&](QJsonObject &meta) {
            meta.remove(QStringLiteral("taccuino"));
            if (project && !project->isEmpty())
                meta.insert(QStringLiteral("folder"), *project);
            else
                meta.remove(QStringLiteral("folder"));
            return true;
        });
    }
    reload();
}
