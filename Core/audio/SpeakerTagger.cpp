#include "Core/audio/SpeakerTagger.h"

#include "Core/audio/WavSpanReader.h"

#include <cmath>
#include <memory>
#include <optional>

namespace SpeakerTagger {

namespace {

// The root mean square of all channels over [start, end) seconds; none when nothing can be read.
std::optional<double> rms(WavSpanReader &file, double start, double end)
{
    const double rate = file.sampleRate();
    // Times that are not finite, or beyond any recording, measure nothing.
    constexpr double longest = 1e7; // seconds, about four months
    if (!(rate > 0) || !std::isfinite(start) || !std::isfinite(end) || std::abs(start) > longest
        || std::abs(end) > longest)
        return std::nullopt;
    const auto first = qint64(std::max(start, 0.0) * rate);
    // The count follows the segment's own start, not the clamped one.
    const auto count = qint64(std::max(end - start, 0.0) * rate);
    if (count == 0 || first >= file.frames())
        return std::nullopt;
    const std::optional<std::vector<float>> samples = file.read(first, count);
    if (!samples || samples->empty() || file.channels() == 0)
        return std::nullopt;
    double sum = 0;
    for (const float sample : *samples)
        sum += double(sample) * double(sample);
    return std::sqrt(sum / double(samples->size()));
}

std::optional<TranscriptSegment::Speaker> decide(double mic, std::optional<double> system)
{
    if (!system)
        return mic < silence ? std::nullopt : std::optional(TranscriptSegment::Speaker::me);
    if (mic < silence && *system < silence)
        return std::nullopt;
    // A tie goes to the user.
    return mic >= *system ? TranscriptSegment::Speaker::me : TranscriptSegment::Speaker::other;
}

} // namespace

QList<TranscriptSegment> tag(
    const QList<TranscriptSegment> &segments, const QString &micPath, const QString &systemPath)
{
    if (segments.isEmpty())
        return segments;
    const std::unique_ptr<WavSpanReader> mic = WavSpanReader::open(micPath);
    if (!mic)
        return segments;
    const std::unique_ptr<WavSpanReader> system = WavSpanReader::open(systemPath);
    if (!system)
        return segments;
    QList<TranscriptSegment> tagged;
    tagged.reserve(segments.size());
    for (const TranscriptSegment &segment : segments) {
        const double m = rms(*mic, segment.start, segment.end).value_or(0);
        const std::optional<double> s = rms(*system, segment.start, segment.end);
        TranscriptSegment copy = segment;
        copy.speaker = decide(m, s);
        tagged.append(copy);
    }
    return tagged;
}

} // namespace SpeakerTagger
