/*
 * Turns the index's hits for a question into one context string, together with the positions of
 * the meetings it quotes. build picks the meetings, from the hits or else from the front of the
 * list, and excerpt renders each one from the text that sourceText reads in its folder. Nothing is
 * kept between calls, so each build reads the files again.
 */
#include "Core/files/QuestionContext.h"

#include "Core/base/DateText.h"
#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/base/UiLanguage.h"

#include <algorithm>

namespace QuestionContext {

namespace {

QString sourceText(const QString &folder)
{
    std::optional<QString> note = FileIO::textOrNone(folder + QStringLiteral("/notes.md"));
    // An empty note counts as missing, so the transcript stands in for it.
    if (note && !note->isEmpty())
        return *note;
    return FileIO::textOrNone(folder + QStringLiteral("/transcript.txt")).value_or(QString());
}

} // namespace

QString excerpt(const MeetingRef &meeting, int maxChars)
{
    const QString locale = UiLanguage::resolvedCode() == u"en" ? QStringLiteral("en_US") : QStringLiteral("it_IT");
    const QString date = DateText::format(meeting.date, QStringLiteral("dd/MM/yyyy"), locale);
    // A negative limit becomes 0, which leaves the heading line alone.
    const QString body = TextKit::graphemePrefix(sourceText(meeting.folder), qMax(0, maxChars));
    return QStringLiteral("### ") + meeting.title + QStringLiteral(" \u2014 ") + date + QLatin1Char('\n') + body;
}

Result build(
    const std::optional<QStringList> &hitIds, const QList<MeetingRef> &meetings, int maxNotes, int maxCharsPerNote)
{
    Result result;
    if (hitIds) {
        for (const QString &id : *hitIds) {
            // The limit counts meetings found, not ids read: an id with no meeting takes no place.
            if (result.meetings.size() >= maxNotes)
                break;
            const auto found = std::find_if(meetings.cbegin(), meetings.cend(), [&](const MeetingRef &meeting) {
                return meeting.id == id;
            });
            if (found != meetings.cend())
                result.meetings.append(found - meetings.cbegin());
        }
    }
    // Reached without a hit list, and also when the list is empty or none of its ids is known.
    if (result.meetings.isEmpty()) {
        for (qsizetype i = 0; i < meetings.size() && i < maxNotes; ++i)
            result.meetings.append(i);
    }

    QStringList excerpts;
    for (qsizetype index : result.meetings)
        excerpts.append(excerpt(meetings[index], maxCharsPerNote));
    result.context = excerpts.join(QStringLiteral("\n\n---\n\n"));
    return result;
}

} // namespace QuestionContext
