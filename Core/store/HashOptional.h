#pragma once

#include <QHashFunctions>

#include <optional>

// An absent value hashes as a marker no present value produces: the presence flag goes in first.
template <typename T> size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? combine(seed, *value) : seed;
}
