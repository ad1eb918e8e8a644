#pragma once

#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// "transcript.json" of a meeting folder and the texts built from its segments.
namespace TranscriptSegmentsStore {

// Writes the list whole and atomically; an empty list removes the file. Never fails:
// on any error the previous file stays.
void save(const QList<TranscriptSegment> &segments, const QString &folder);

// The segments of the folder's "transcript.json"; a missing, unreadable or undecodable
// file gives the empty list.
[[nodiscard]] QList<TranscriptSegment> load(const QString &folder);

// One "Label: text" line per run of one speaker; none when no segment has a speaker.
[[nodiscard]] std::optional<QString> labeledTranscript(const QList<TranscriptSegment> &segments);

// One line per run headed by the time label of its start; a run is cut after 30 s.
[[nodiscard]] std::optional<QString> timestampedTranscript(const QList<TranscriptSegment> &segments);

// The bracketed "[start --> end]" range at the head of a whisper output line, in seconds.
[[nodiscard]] std::optional<std::pair<double, double>> parseTimeRange(const QString &line);

} // namespace TranscriptSegmentsStore
