#pragma once

#include <QList>

#include <algorithm>

// A few items taken out of or put into a long list, moving the shorter side of it: a QList drops
// items at its front by moving its start, and takes new ones there into the room left before it.
// A meeting trashed near the top of a large library then moves a few rows, not all of them.
namespace ListEdits {

template <typename T> void removeAt(QList<T> &list, qsizetype at, qsizetype count)
{
    if (count <= 0)
        return;
    if (at > 0 && at < list.size() - at - count) {
        std::move_backward(list.begin(), list.begin() + at, list.begin() + at + count);
        list.remove(0, count);
    } else {
        list.remove(at, count);
    }
}

// The `count` items at `at` are `value`.
template <typename T> void insertAt(QList<T> &list, qsizetype at, qsizetype count, const T &value)
{
    if (count <= 0)
        return;
    if (at > 0 && at < list.size() - at) {
        list.insert(0, count, value);
        const auto begin = list.begin();
        std::move(begin + count, begin + count + at, begin);
        std::fill(begin + at, begin + at + count, value);
    } else {
        list.insert(at, count, value);
    }
}

} // namespace ListEdits
