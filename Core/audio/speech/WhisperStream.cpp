/*
 * Rebuilds lines from whisper's output and gathers their text and times. Raw bytes and decoded
 * text wait in separate buffers until a line break arrives, then each line goes through the same
 * parser, which extends the segment list, the running text and the timed list. `finalText` must
 * come last, since it flushes both buffers. Repeats are collapsed only in results derived at the
 * end, so the running text can be longer than the final one.
 */
#include "Core/audio/speech/WhisperStream.h"

#include "Core/base/TextKit.h"
#include "Core/files/TranscriptSegmentsStore.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

QString repeatKey(const QString &line)
{
    return TextKit::trimWhitespaceAndNewlines(line).toLower();
}

// Copies runs shorter than four, and the first element for a longer run (merged by `merge`).
template <typename T, typename Key, typename Merge> QList<T> collapse(const QList<T> &items, Key key, Merge merge)
{
    if (items.size() < 4)
        return items;
    QList<T> out;
    qsizetype i = 0;
    while (i < items.size()) {
        // The key serves only for comparing, so the kept element retains its own case and spacing.
        const QString runKey = key(items.at(i));
        qsizetype j = i + 1;
        while (j < items.size() && key(items.at(j)) == runKey)
            ++j;
        // Five equal lines followed by two others that match each other give one line and then
        // both of the two, since a run of two is copied whole.
        if (j - i >= 4) {
            out.append(merge(items.at(i), items.at(j - 1)));
        } else {
            for (qsizetype k = i; k < j; ++k)
                out.append(items.at(k));
        }
        i = j;
    }
    return out;
}

} // namespace

std::optional<QString> WhisperStream::appendBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Split before decoding: a decoder fed the pieces as they come loses the byte after an
    // unfinished character at a piece's end, and that byte may be the line break.
    bool carried = false;
    qsizetype start = 0;
    for (qsizetype newline = 0; (newline = bytes.indexOf('\n', start)) >= 0; start = newline + 1) {
        takeLineBytes(bytes.sliced(start, newline - start));
        // `ingest` stands left of the `||` so that it runs for every line; the other way round,
        // lines after the first recognised one would be skipped.
        carried = ingest(QString::fromUtf8(m_pendingBytes)) || carried;
        m_pendingBytes.clear();
    }
    // What follows the last break stays buffered, and the next call continues the same line.
    takeLineBytes(bytes.sliced(start));
    if (!carried)
        return std::nullopt;
    return m_partial;
}

std::optional<QString> WhisperStream::append(const QString &chunk)
{
    bool carried = false;
    qsizetype start = 0;
    for (qsizetype newline = 0; (newline = chunk.indexOf(QLatin1Char('\n'), start)) >= 0; start = newline + 1) {
        takeLinePart(QStringView(chunk).sliced(start, newline - start));
        carried = ingest(m_lineBuffer) || carried;
        m_lineBuffer.clear();
    }
    takeLinePart(QStringView(chunk).sliced(start));
    if (!carried)
        return std::nullopt;
    return m_partial;
}

// Past the cap the rest of a line is dropped: a line without end would fill memory.
void WhisperStream::takeLinePart(QStringView part)
{
    // With 16380 characters already held, a part of 10 adds only 4; the next line starts with an
    // empty buffer and full room.
    const qsizetype room = std::max<qsizetype>(0, maxLineLength - m_lineBuffer.size());
    m_lineBuffer += part.first(std::min(room, part.size()));
}

void WhisperStream::takeLineBytes(QByteArrayView part)
{
    const qsizetype room = std::max<qsizetype>(0, maxLineLength - m_pendingBytes.size());
    m_pendingBytes += part.first(std::min(room, part.size()));
}

bool WhisperStream::ingest(const QString &line)
{
    const std::optional<QString> text = extractSegment(line);
    if (!text)
        return false;
    m_segments.append(*text);
    if (!m_partial.isEmpty())
        m_partial += QLatin1Char(' ');
    m_partial += *text;
    // Text whose range cannot be parsed still counts above, so the timed list may be shorter than
    // the segments and their indexes need not match.
    if (const auto range = TranscriptSegmentsStore::parseTimeRange(line))
        m_timed.append(TranscriptSegment{range->first, range->second, *text, std::nullopt});
    return true;
}

QString WhisperStream::finalText()
{
    // Bytes of a character the child never finished stand as a replacement character.
    m_lineBuffer += QString::fromUtf8(m_pendingBytes);
    m_pendingBytes.clear();
    // An empty buffer yields no segment, so output that ended with a line break adds nothing here.
    ingest(m_lineBuffer);
    m_lineBuffer.clear();
    return TextKit::trimWhitespaceAndNewlines(collapseRepeats(m_segments).join(QLatin1Char(' ')));
}

std::optional<QString> WhisperStream::extractSegment(const QString &line)
{
    if (!line.contains(QStringLiteral("-->")))
        return std::nullopt;
    // Only the first bracket ends the time range: "[0 --> 2] a [b]" gives "a [b]".
    const qsizetype bracket = line.indexOf(QLatin1Char(']'));
    if (bracket < 0)
        return std::nullopt;
    QString text = TextKit::trimSpacesAndTabs(line.mid(bracket + 1));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QList<TranscriptSegment> WhisperStream::orderedTimes(QList<TranscriptSegment> segments,
    std::optional<double> audioSeconds)
{
    // A length that is missing, not finite or not above zero sets no upper bound.
    const double top = audioSeconds && std::isfinite(*audioSeconds) && *audioSeconds > 0
        ? *audioSeconds
        : std::numeric_limits<double>::max();
    for (TranscriptSegment &segment : segments) {
        segment.start = std::clamp(segment.start, 0.0, top);
        // The start is clamped first, which keeps the lower bound within the upper one. With 10 s
        // of audio, a segment from 12 to 11 becomes 10 to 10.
        segment.end = std::clamp(std::max(segment.end, segment.start), segment.start, top);
    }
    std::stable_sort(segments.begin(), segments.end(), [](const TranscriptSegment &a, const TranscriptSegment &b) {
        return a.start < b.start;
    });
    return segments;
}

QStringList WhisperStream::collapseRepeats(const QStringList &lines)
{
    return collapse(lines, repeatKey, [](const QString &first, const QString &) { return first; });
}

QList<TranscriptSegment> WhisperStream::collapseTimed(const QList<TranscriptSegment> &segments)
{
    return collapse(
        segments,
        [](const TranscriptSegment &segment) { return repeatKey(segment.text); },
        [](const TranscriptSegment &first, const TranscriptSegment &last) {
            // Four equal segments at 0–2, 2–4, 4–6 and 6–8 become one from 0 to 8, with the first
            // one's text and speaker.
            return TranscriptSegment{first.start, last.end, first.text, first.speaker};
        });
}
