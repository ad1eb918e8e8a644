/*
 * Converts timed speech segments to and from JSON, finds the one for a playback time, and derives
 * ids and hashes from their fields. Speaker words pass through one table in both directions, so
 * what the encoder writes the decoder accepts. Both conversions are all or nothing: one unusable
 * segment rejects the whole list.
 */
#include "Core/files/TranscriptSegment.h"

#include "Core/base/Json.h"
#include "Core/base/RawEnum.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

QString TranscriptSegment::id() const
{
    // The text takes no part, so two segments with equal times and speaker share an id. Without a
    // speaker the id ends in "-".
    return Json::number(start) + QLatin1Char('-') + Json::number(end) + QLatin1Char('-')
        + (speaker ? rawValue(*speaker) : QString());
}

namespace {

constexpr auto s_speakers = rawEnum<TranscriptSegment::Speaker>({
    {TranscriptSegment::Speaker::me, u"me"},
    {TranscriptSegment::Speaker::other, u"other"},
});

} // namespace

QString TranscriptSegment::rawValue(Speaker speaker)
{
    return s_speakers.raw(speaker);
}

std::optional<TranscriptSegment::Speaker> TranscriptSegment::speakerFromRaw(const QString &raw)
{
    return s_speakers.fromRaw(raw);
}

std::optional<qsizetype> TranscriptSegment::activeIndex(const QList<TranscriptSegment> &segments, double time)
{
    // Starts 0, 5 and 10 with time 4.96 give the limit 5.01; the search ends at low = 2 and the
    // answer is index 1. The end times are not looked at, so a segment stays active through the
    // pause after it.
    const double limit = time + 0.05;
    qsizetype low = 0;
    qsizetype high = segments.size(); // first index whose start lies after the limit
    // Segments before low start at or before the limit, those from high on start after it; the
    // loop narrows the gap until both meet.
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        if (segments.at(mid).start <= limit)
            low = mid + 1;
        else
            high = mid;
    }
    // Nothing has started yet, or the list is empty.
    if (low == 0)
        return std::nullopt;
    return low - 1;
}

std::optional<QList<TranscriptSegment>> TranscriptSegment::decodeList(const QByteArray &json)
{
    const std::optional<QJsonArray> array = Json::parseArray(json);
    if (!array)
        return std::nullopt;
    QList<TranscriptSegment> segments;
    segments.reserve(array->size());
    for (const QJsonValue &element : *array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue start = object.value(QStringLiteral("start"));
        const QJsonValue end = object.value(QStringLiteral("end"));
        const QJsonValue text = object.value(QStringLiteral("text"));
        if (!start.isDouble() || !end.isDouble() || !text.isString())
            return std::nullopt;
        TranscriptSegment segment;
        segment.start = start.toDouble();
        segment.end = end.toDouble();
        segment.text = text.toString();
        const QJsonValue speaker = object.value(QStringLiteral("speaker"));
        // A string must be a known speaker; a null or absent key means no speaker; a value of
        // another type rejects the list.
        if (speaker.isString()) {
            segment.speaker = speakerFromRaw(speaker.toString());
            if (!segment.speaker)
                return std::nullopt;
        } else if (!speaker.isNull() && !speaker.isUndefined()) {
            return std::nullopt;
        }
        segments.append(std::move(segment));
    }
    return segments;
}

std::optional<QByteArray> TranscriptSegment::encodeList(const QList<TranscriptSegment> &segments)
{
    QJsonArray array;
    for (const TranscriptSegment &segment : segments) {
        // JSON has no form for NaN or infinity.
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end))
            return std::nullopt;
        QJsonObject object{
            {QStringLiteral("start"), segment.start},
            {QStringLiteral("end"), segment.end},
            {QStringLiteral("text"), segment.text},
        };
        // The key is left out when there is no speaker, which decodeList() reads back as none.
        if (segment.speaker)
            object.insert(QStringLiteral("speaker"), rawValue(*segment.speaker));
        array.append(object);
    }
    return Json::write(array, Json::WriteOptions{.escapeSlash = true});
}

size_t qHash(const TranscriptSegment &segment, size_t seed) noexcept
{
    // Covers the same four fields that operator== compares, so equal segments hash alike; a field
    // added to the struct belongs here too. The text for a missing speaker differs from both
    // speaker words.
    return qHashMulti(seed,
        segment.start,
        segment.end,
        segment.text,
        segment.speaker ? TranscriptSegment::rawValue(*segment.speaker) : QStringLiteral("\x01none"));
}
