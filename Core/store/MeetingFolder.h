#pragma once

#include "Core/store/FileStamp.h"
#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QStringView>

#include <optional>

// One meeting folder on disk: the names of its files, how it is read into a Meeting and the
// stamps that tell whether it must be read again. Safe on any thread.
class MeetingFolder
{
public:
    static constexpr QStringView metaFile = u"meta.json";
    static constexpr QStringView notesFile = u"notes.md";
    static constexpr QStringView myNotesFile = u"mynotes.md";
    static constexpr QStringView transcriptFile = u"transcript.txt";

    // The stamps of the folder and of every file a reload reads from it.
    struct Stamps {
        FileStamp folder;
        FileStamp meta;
        FileStamp notes;
        FileStamp myNotes;
        FileStamp transcript;

        bool settled(qint64 readAt) const;
        friend bool operator==(const Stamps &, const Stamps &) = default;
    };

    // The stamps of the two note files, which the action and decision lists are read from.
    struct NoteStamps {
        FileStamp notes;
        FileStamp myNotes;

        friend bool operator==(const NoteStamps &, const NoteStamps &) = default;
    };

    static QString path(const QString &folder, QStringView file);
    static Stamps stamps(const QString &location);
    static NoteStamps noteStamps(const QString &location);

    // A store entry ("_Cestino", "_Taccuino", ".…") is never a meeting.
    static bool isStoreEntry(QStringView name);
    // A symbolic link is not a meeting folder: the library never reaches outside its root.
    static bool isMeetingEntry(const QString &name, const QFileInfo &info);

    // Everything of a meeting folder but a fallback title, which needs the shared date
    // formatter: `title` stays null when the fallback applies.
    static Meeting read(const QString &location, const QString &name);
    // "Riunione del " and the formatted date when the meeting has no title of its own.
    static void fillFallbackTitle(Meeting &meeting);
    // That title for a date: the words and the date both in the interface language.
    [[nodiscard]] static QString fallbackTitle(const QDateTime &date);
    // The first "# " heading of a folder's "notes.md".
    static std::optional<QString> headingTitle(const QString &folder);

    // The date of a folder whose name is not a time: earlier than any meeting.
    static QDateTime distantPast();
    // The date a stored "dateOverride" of that many seconds reads as.
    static QDateTime dateFromUnixSeconds(double seconds);
};
