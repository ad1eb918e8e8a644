#include "Core/files/RelatedMeetings.h"

#include "Core/files/FileIO.h"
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
    if (RelatedTitles::tokens(query.title).isEmpty() || query.limit <= 0)
        return {};
    const QSet<QString> projectWords = RelatedTitles::projectWords(projects);

    struct Kept {
        qsizetype index;
        RelatedTitles::Score score;
    };
    QList<Kept> kept;
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        const MeetingRef &meeting = meetings[i];
        if (query.excludingEventId && meeting.eventId == *query.excludingEventId)
            continue;
        if (query.excludingMeetingId && meeting.id == *query.excludingMeetingId)
            continue;
        // The title is scored first: only a related title is worth a look at the files.
        const auto score = RelatedTitles::score(query.title, meeting.title, projectWords);
        if (score && hasContent(meeting, hasPlayableAudio))
            kept.append({i, *score});
    }

    std::stable_sort(kept.begin(), kept.end(), [&](const Kept &a, const Kept &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return meetings[a.index].date > meetings[b.index].date;
    });

    QList<qsizetype> result;
    for (qsizetype i = 0; i < kept.size() && i < query.limit; ++i)
        result.append(kept[i].index);
    return result;
}

} // namespace RelatedMeetings
