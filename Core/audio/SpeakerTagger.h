#pragma once

#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QString>

// Marks each transcript segment as the user's ("mic.wav" louder) or the other party's
// ("system.wav" louder) from the two raw tracks' loudness over the segment's span.
namespace SpeakerTagger {

// Below this root mean square a track counts as silent.
inline constexpr double silence = 1e-5;

// Same length and order as `segments`; only the speakers change. When either file cannot be
// opened, the input comes back unchanged. Synchronous: it reads both files.
[[nodiscard]] QList<TranscriptSegment> tag(
    const QList<TranscriptSegment> &segments, const QString &micPath, const QString &systemPath);

} // namespace SpeakerTagger
