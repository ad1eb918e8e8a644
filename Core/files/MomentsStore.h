#pragma once

#include "Core/files/Moment.h"
#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// "moments.json" of a meeting folder and what the marks tie to in the transcript.
namespace MomentsStore {

// Sorted by time, earliest first; a missing, unreadable or undecodable file gives the empty list.
[[nodiscard]] QList<Moment> load(const QString &folder);

// Sorted and written whole and atomically; an empty list removes the file. Never fails.
void save(const QList<Moment> &moments, const QString &folder);

// What was said around each moment, "[clock] text" blocks separated by a blank line;
// none without moments, without a timed transcript or without text near any moment.
[[nodiscard]] std::optional<QString> highlightBlock(const QString &folder);

// Segment index -> the first moment (in list order) that falls in that segment.
[[nodiscard]] QMap<qsizetype, double> anchors(const QList<Moment> &moments, const QList<TranscriptSegment> &segments);

// The segment holding `time`: the last one starting at or before it, else the first.
[[nodiscard]] std::optional<qsizetype> anchorIndex(double time, const QList<TranscriptSegment> &segments);

// "m:ss" below an hour, "h:mm:ss" from then on; whole seconds, truncated.
[[nodiscard]] QString clock(double seconds);

} // namespace MomentsStore
