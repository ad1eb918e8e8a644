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
        const QString runKey = key(items.at(i));
        qsizetype j = i + 1;
        while (j < items.size() && key(items.at(j)) == runKey)
            ++j;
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
    m_pendingBytes += bytes;
    bool carried = false;
    qsizetype from = 0;
    for (qsizetype newline = 0; (newline = m_pendingBytes.indexOf('\n', from)) >= 0; from = newline + 1)
        carried = ingest(QString::fromUtf8(QByteArrayView(m_pendingBytes).sliced(from, newline - from))) || carried;
    m_pendingBytes.remove(0, from);
    if (!carried)
        return std::nullopt;
    return m_segments.join(QLatin1Char(' '));
}

std::optional<QString> WhisperStream::append(const QString &chunk)
{
    m_lineBuffer += chunk;
    bool carried = false;
    qsizetype from = 0;
    for (qsizetype newline = 0; (newline = m_lineBuffer.indexOf(QLatin1Char('\n'), from)) >= 0; from = newline + 1)
        carried = ingest(m_lineBuffer.sliced(from, newline - from)) || carried;
    m_lineBuffer.remove(0, from);
    if (!carried)
        return std::nullopt;
    return m_segments.join(QLatin1Char(' '));
}

bool WhisperStream::ingest(const QString &line)
{
    const std::optional<QString> text = extractSegment(line);
    if (!text)
        return false;
    m_segments.append(*text);
    if (const auto range = TranscriptSegmentsStore::parseTimeRange(line))
        m_timed.append(TranscriptSegment{range->first, range->second, *text, std::nullopt});
    return true;
}

QString WhisperStream::finalText()
{
    // Bytes of a character the child never finished stand as a replacement character.
    m_lineBuffer += QString::fromUtf8(m_pendingBytes);
    m_pendingBytes.clear();
    ingest(m_lineBuffer);
    m_lineBuffer.clear();
    return TextKit::trimWhitespaceAndNewlines(collapseRepeats(m_segments).join(QLatin1Char(' ')));
}

std::optional<QString> WhisperStream::extractSegment(const QString &line)
{
    if (!line.contains(QStringLiteral("-->")))
        return std::nullopt;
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
    const double top = audioSeconds && std::isfinite(*audioSeconds) && *audioSeconds > 0
        ? *audioSeconds
        : std::numeric_limits<double>::max();
    for (TranscriptSegment &segment : segments) {
        segment.start = std::clamp(segment.start, 0.0, top);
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
            return TranscriptSegment{first.start, last.end, first.text, first.speaker};
        });
}
