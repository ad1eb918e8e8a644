#pragma once

#include <QString>

#include <chrono>

// Three-way merge of one Markdown note, line by line, with every to-do line reduced to a key so
// that two computers that touched one to-do in different ways meet in one line. A passage both
// sides changed differently is kept twice, inside a visible conflict block.
namespace MarkdownMerge {

struct Result {
    QString text;
    int conflicts = 0; // conflict blocks written into text

    friend bool operator==(const Result &, const Result &) = default;
};

// Any three texts give a result. `mineIsNewer` decides the ties no better rule settles. Versions
// so different that aligning them takes longer than `budget` (a second and a half when not
// given) come back whole, mine above theirs, in one conflict block.
[[nodiscard]] Result merge(const QString &base, const QString &mine, const QString &theirs, bool mineIsNewer);
[[nodiscard]] Result merge(const QString &base,
    const QString &mine,
    const QString &theirs,
    bool mineIsNewer,
    std::chrono::milliseconds budget);

} // namespace MarkdownMerge
