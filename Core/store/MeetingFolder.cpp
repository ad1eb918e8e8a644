/*
 * Builds a Meeting from its folder on disk and takes the file stamps that tell whether the folder
 * changed. In read() the folder name gives the id and a first date, the meta file may override the
 * date and fills most other fields, and the notes are opened only when no title is stored. A title
 * found nowhere stays null until fillFallbackTitle() is called, so that call has to come after
 * read().
 */
#include "Core/store/MeetingFolder.h"

#include "Core/base/DateText.h"
#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/store/MetaFile.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

QDateTime MeetingFolder::dateFromUnixSeconds(double seconds)
{
    // Beyond what a date can hold, the value is clamped rather than left to overflow.
    constexpr double limit = 1e14;
    // NaN and infinity become 0, the start of 1970. The limit of 1e14 seconds is 1e17
    // milliseconds, which still fits a qint64; 1.5 seconds becomes 1500.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, -limit, limit) : 0.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(clamped * 1000.0)), QTimeZone::utc());
}

bool MeetingFolder::Stamps::settled(qint64 readAt) const
{
    return folder.settled(readAt) && meta.settled(readAt) && notes.settled(readAt) && myNotes.settled(readAt)
        && transcript.settled(readAt);
}

QString MeetingFolder::path(const QString &folder, QStringView file)
{
    QString result;
    // Reserving the exact length lets the three appends share one allocation.
    result.reserve(folder.size() + 1 + file.size());
    result.append(folder).append(u'/').append(file);
    return result;
}

MeetingFolder::Stamps MeetingFolder::stamps(const QString &location)
{
    return Stamps{
        .folder = FileStamp::of(location),
        .meta = FileStamp::of(path(location, metaFile)),
        .notes = FileStamp::of(path(location, notesFile)),
        .myNotes = FileStamp::of(path(location, myNotesFile)),
        .transcript = FileStamp::of(path(location, transcriptFile)),
    };
}

MeetingFolder::NoteStamps MeetingFolder::noteStamps(const QString &location)
{
    return NoteStamps{
        .notes = FileStamp::of(path(location, notesFile)),
        .myNotes = FileStamp::of(path(location, myNotesFile)),
    };
}

bool MeetingFolder::isStoreEntry(QStringView name)
{
    return name.startsWith(u'_') || name.startsWith(u'.');
}

bool MeetingFolder::isMeetingEntry(const QString &name, const QFileInfo &info)
{
    // isDir() follows links, so a link to a folder would pass without the isSymLink() test.
    return info.isDir() && !info.isSymLink() && !isStoreEntry(name);
}

std::optional<QString> MeetingFolder::headingTitle(const QString &folder)
{
    if (const std::optional<QString> notes = FileIO::textOrNone(path(folder, notesFile))) {
        for (const QStringView line : QStringView(*notes).split(u'\n', Qt::SkipEmptyParts)) {
            const QString trimmed = TextKit::trimSpacesAndTabs(line.toString());
            // The space matters: "# Budget" gives "Budget", while "## Budget" and "#Budget" are
            // passed over. The first match wins, wherever it stands in the notes.
            if (trimmed.startsWith(u"# "))
                return trimmed.mid(2);
        }
    }
    return std::nullopt;
}

Meeting MeetingFolder::read(const QString &location, const QString &name)
{
    Meeting meeting;
    meeting.id = name;
    meeting.folder = location;
    // A name that holds no date still gets a valid one, which a "dateOverride" below may replace.
    meeting.date = Dates::parseFolderID(name).value_or(distantPast());

    // One pass over the keys: lookups by name would scan the object once per key.
    const QJsonObject meta = MetaFile::read(location);
    std::optional<QString> title;
    for (auto it = meta.constBegin(); it != meta.constEnd(); ++it) {
        const QJsonValue value = it.value();
        const QString key = it.key();
        // The type is tested before the key, so a value of the wrong type is ignored: a "duration"
        // stored as the text "12" leaves the field absent.
        if (value.isString()) {
            std::optional<QString> *field = nullptr;
            if (key == u"title")
                field = &title;
            else if (key == u"folder")
                field = &meeting.folderName;
            else if (key == u"publishedId")
                field = &meeting.publishedId;
            else if (key == u"publishedURL")
                field = &meeting.publishedURL;
            else if (key == u"publishedKey")
                field = &meeting.publishedKey;
            else if (key == u"eventId")
                field = &meeting.eventId;
            else if (key == u"meetingURL")
                field = &meeting.meetingURL;
            // Unknown keys leave the pointer null. A stored empty text is kept as present, not
            // turned into an absent value.
            if (field)
                *field = value.toString();
        } else if (value.isDouble()) {
            if (key == u"dateOverride")
                meeting.date = dateFromUnixSeconds(value.toDouble());
            else if (key == u"duration")
                meeting.duration = value.toDouble();
        } else if (value.isBool() && key == u"debrief") {
            meeting.isDebrief = value.toBool();
        }
    }
    // An empty stored title counts as none, so the first heading is tried. Without a heading the
    // title is left untouched, and so null.
    if (title && !title->isEmpty())
        meeting.title = *title;
    else if (std::optional<QString> heading = headingTitle(location))
        meeting.title = std::move(*heading);
    return meeting;
}

void MeetingFolder::fillFallbackTitle(Meeting &meeting)
{
    // Tests for null, the state read() leaves when it found no title; a title that is already set
    // is kept, so a second call changes nothing.
    if (meeting.title.isNull())
        meeting.title = fallbackTitle(meeting.date);
}

QString MeetingFolder::fallbackTitle(const QDateTime &date)
{
    // The date is formatted in the interface language, so the words around it follow it too.
    return QCoreApplication::translate("MeetingFolder", "Riunione del %1")
        .arg(DateText::formatStyle(date, DateText::Style::medium, DateText::Style::short_));
}

QDateTime MeetingFolder::distantPast()
{
    // Midnight UTC on 1 January of year 1, built once on first use; it sorts before any real
    // meeting.
    static const QDateTime past(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    return past;
}
