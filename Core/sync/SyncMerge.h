#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Three-way merges of what is not a Markdown note: one value (a name, a colour, a setting) and
// a list of words that is a set at heart (name variants, dictionary terms). Both say whether the
// result differs from what arrived, so the caller sends its record again.
namespace SyncMerge {

template <typename T> struct Outcome {
    T value;
    bool needsUpload = false; // value differs from theirs (for terms: as a set)

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// Equality is the type's own: texts with their case, a missing optional equal only to a missing
// one. `base` none: no base was ever recorded.
template <typename T>
[[nodiscard]] Outcome<T> value(const std::optional<T> &base, const T &mine, const T &theirs, bool mineIsNewer)
{
    if (mine == theirs)
        return {theirs, false};
    if (!base || (mine != *base && theirs != *base))
        return mineIsNewer ? Outcome<T>{mine, true} : Outcome<T>{theirs, false};
    if (mine == *base)
        return {theirs, false};
    return {mine, true};
}

// An entry stays when either side has it, unless it was in the base and one side removed it.
// Without a base (or with an empty one) the two sides are united. Sorted (sorted()).
[[nodiscard]] Outcome<QStringList> terms(
    const std::optional<QStringList> &base, const QStringList &mine, const QStringList &theirs);

// Case-insensitive collation of the interface language, then code points (a capital first).
[[nodiscard]] QStringList sorted(QStringList terms);

} // namespace SyncMerge
