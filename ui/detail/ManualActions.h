#pragma once

#include <QList>
#include <QString>

// The to-dos written by hand in the personal notes that the AI note does not already hold:
// the rows shown under the AI note, each mapped back to its line of "mynotes.md".
namespace ManualActions {

struct Rows {
    QString text; // the kept lines, exactly as written, joined by "\n"
    QList<int> lineMap; // for each line of `text`, its 0-based line in the personal notes

    friend bool operator==(const Rows &, const Rows &) = default;
};

// What makes two to-do lines the same action: the parsed text without time labels, one pass
// of double-space collapse, trimmed of spaces and tabs, lower case, then "|" and the due date's
// seconds since 1970 (0 without one). Empty for a line that is no to-do.
[[nodiscard]] QString todoKey(const QString &line);

[[nodiscard]] Rows belowAINote(const QString &aiDraft, const QString &personalDraft);

} // namespace ManualActions
