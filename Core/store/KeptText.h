#pragma once

#include "Core/store/Meeting.h"

#include <QString>
#include <QStringList>

#include <optional>

// Texts copied on the thread that keeps them. What the thread pool reads from a large library
// lies among the pages of what it threw away on the way (file texts, lines, JSON): once copied
// by the one thread that keeps the result, the copies lie together, and the pool's pages can go
// back to the system when the read is done. Copies share nothing with what they came from.
namespace KeptText {

inline void keep(QString &text)
{
    // Literals and empty texts hold no memory of their own.
    if (text.isEmpty() || !text.data_ptr().d_ptr())
        return;
    text = QString(text.constData(), text.size());
}

inline void keep(std::optional<QString> &text)
{
    if (text)
        keep(*text);
}

// Every text of a meeting but its id, which the caller hands in from a list it keeps already.
inline void keep(Meeting &meeting, const QString &id)
{
    meeting.id = id;
    keep(meeting.folder);
    keep(meeting.title);
    keep(meeting.folderName);
    keep(meeting.publishedId);
    keep(meeting.publishedURL);
    keep(meeting.publishedKey);
    keep(meeting.eventId);
    keep(meeting.meetingURL);
}

} // namespace KeptText
