#pragma once

#include "Core/files/MeetingRef.h"

#include <QList>
#include <QStringList>

#include <optional>

// The material for a question asked across all meetings: titled, dated excerpts of the
// chosen meetings' notes (or transcripts), joined by separators.
namespace QuestionContext {

struct Result {
    QString context;
    QList<qsizetype> meetings; // positions in the input list, in the order of their excerpts
};

// `hitIds`: the meeting ids the full-text index found, in its order, or none when the index
// gave no list. `meetings` in the store's order (newest first).
[[nodiscard]] Result build(
    const std::optional<QStringList> &hitIds, const QList<MeetingRef> &meetings, int maxNotes, int maxCharsPerNote);

// One excerpt: "### title — dd/MM/yyyy\n" and the first `maxChars` characters of the meeting's text.
[[nodiscard]] QString excerpt(const MeetingRef &meeting, int maxChars);

} // namespace QuestionContext
