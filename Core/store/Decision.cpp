#include "Core/store/Decision.h"

#include <QHashFunctions>

size_t qHash(const Decision &decision, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, decision.id);
    seed = combine(seed, decision.meetingID);
    seed = combine(seed, decision.meetingTitle);
    seed = combine(seed, decision.meetingDate);
    // The presence flag goes in first, so an absent project never hashes like a present one.
    seed = combine(seed, decision.folderName.has_value());
    if (decision.folderName)
        seed = combine(seed, *decision.folderName);
    seed = combine(seed, decision.text);
    return combine(seed, decision.line);
}
