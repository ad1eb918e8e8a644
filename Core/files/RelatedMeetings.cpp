#include "Core/files/RelatedMeetings.h"

#include "Core/base/FileIO.h"
#include "Core/files/RelatedTitles.h"

#include <algorithm>

namespace RelatedMeetings {

namespace {

bool hasText(const QString &path)
{
    const std::optional<QString> text = FileIO::textOrNone(path);
    return text && !text->isEmpty();
}

// A meeting without audio is worth recalling only when it has a transcript or a note.
bool hasContent(const MeetingRef &meeting, const std::function<bool(const QString &)> &hasPlayableAudio)
{
    if (hasPlayableAudio && hasPlayableAudio(meeting.folder))
        return true;
    return hasText(meeting.folder + QStringLiteral("/transcript.txt"))
        || hasText(meeting.folder + QStringLiteral("/notes.md"));
}

} // namespace

QList<qsizetype> select(const Query &query,
    const QList<MeetingRef> &meetings,
    const QStringList &projects,
    const std::function<bool(const QString &folder)> &hasPlayableAudio)
{
    const RelatedTitles::Prepared title = RelatedTitles::prepare(query.title);
    if (title.tokens.isEmpty() || query.limit <= 0)
        return {};
    const QSet<QString> projectWords = RelatedTitles::projectWords(projects);

    struct Kept {
        qsizetype index;
        RelatedTitles::Score score;
    };
    QList<Kept> kept;
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        const MeetingRef &meeting = meetings[i];
        // A meeting without an event (an empty `eventId`) is never one of the excluded event.
        if (query.excludingEventId && !meeting.eventId.isEmpty() && meeting.eventId == *query.excludingEventId)
            continue;
        if (query.excludingMeetingId && meeting.id == *query.excludingMeetingId)
            continue;
        if (const auto score = RelatedTitles::score(title, meeting.title, projectWords))
            kept.append({i, *score});
    }

    std::stable_sort(kept.begin(), kept.end(), [&](const Kept &a, const Kept &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return meetings[a.index].date > meetings[b.index].date;
    });

    // Titles are scored and ordered first: the files are looked at only until the limit is met.
    QList<qsizetype> result;
    for (qsizetype i = 0; i < kept.size() && result.size() < query.limit; ++i)
        if (hasContent(meetings[kept[i].index], hasPlayableAudio))
            result.append(kept[i].index);
    return result;
}

} // namespace RelatedMeetings
