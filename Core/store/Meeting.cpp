/*
 * Folds the fields that operator== compares into one seed, in a fixed order, so equal meetings
 * hash alike. Optional fields go through hashOptional(), whose presence flag tells an absent text
 * from an empty one.
 */
#include "Core/store/Meeting.h"

#include "Core/store/HashOptional.h"

#include <QHashFunctions>

size_t qHash(const Meeting &meeting, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, meeting.id);
    seed = combine(seed, meeting.folder);
    seed = combine(seed, meeting.date);
    seed = combine(seed, meeting.title);
    seed = hashOptional(meeting.folderName, seed);
    seed = hashOptional(meeting.publishedId, seed);
    seed = hashOptional(meeting.publishedURL, seed);
    seed = hashOptional(meeting.publishedKey, seed);
    seed = hashOptional(meeting.eventId, seed);
    seed = hashOptional(meeting.meetingURL, seed);
    seed = hashOptional(meeting.duration, seed);
    return combine(seed, meeting.isDebrief);
}
