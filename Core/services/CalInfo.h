#pragma once

#include <QHashFunctions>
#include <QString>

// One calendar the user can follow; identified by `id`.
struct CalInfo {
    QString id;
    QString title;

    friend bool operator==(const CalInfo &, const CalInfo &) = default;
};

inline size_t qHash(const CalInfo &info, size_t seed = 0) noexcept
{
    return qHashMulti(seed, info.id, info.title);
}
