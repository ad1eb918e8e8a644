#include "Core/store/Meeting.h"

#include <QHashFunctions>

namespace {

// An absent value hashes as a marker no present value produces: the presence flag goes in first.
template <typename T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? combine(seed, *value) : seed;
}

} // namespace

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
