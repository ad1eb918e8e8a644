#pragma once

#include <QHashFunctions>

// One instant the user marked as important while recording.
struct Moment {
    double at = 0; // seconds from the start of the recording

    double id() const { return at; }
    friend bool operator==(const Moment &, const Moment &) = default;
};

inline size_t qHash(const Moment &moment, size_t seed = 0) noexcept
{
    return qHash(moment.at, seed);
}
