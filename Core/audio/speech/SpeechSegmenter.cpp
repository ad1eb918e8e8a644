/*
 * Gathers timed words into transcript segments. add() appends each word to the open segment and
 * closes it at the end of a sentence, or, once it is long enough, at a weaker break. The open text
 * and its times persist between calls, so a segment can span several batches, and take() must be
 * called at the end to get the remainder.
 */
#include "Core/audio/speech/SpeechSegmenter.h"

#include "Core/base/TextKit.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace {

// Skipped at the end of a word when its final punctuation is looked for.
constexpr std::array<char32_t, 7> closers{U'"', U'\'', U'\u00BB', U'\u201D', U'\u2019', U')', U']'};

char32_t lastScalar(const QString &text)
{
    // Two UTF-16 units are enough to hold any one scalar, including those stored as a surrogate
    // pair.
    const QList<uint> scalars = text.right(2).toUcs4();
    return scalars.isEmpty() ? 0 : char32_t(scalars.last());
}

// Start of the last grapheme cluster of a non-empty text.
qsizetype lastClusterStart(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? 0 : start;
}

} // namespace

SpeechSegmenter::SpeechSegmenter(double softLimit, double hardLimit, double pauseLimit)
    : m_softLimit(softLimit)
    , m_hardLimit(hardLimit)
    , m_pauseLimit(pauseLimit)
{
}

QList<TranscriptSegment> SpeechSegmenter::add(const QList<Word> &words, double rangeStart)
{
    QList<TranscriptSegment> closed;
    for (const Word &word : words) {
        const QString trimmed = TextKit::trimWhitespaceAndNewlines(word.text);
        if (trimmed.isEmpty()) {
            // Spaces separate the neighbouring words but carry no time.
            m_text += word.text;
            continue;
        }
        // A word without a start time continues from the end of the open segment, or from
        // rangeStart when it is the first.
        const double wordStart = word.start ? *word.start : (m_end ? *m_end : rangeStart);
        const double wordEnd = std::max(word.end.value_or(wordStart), wordStart);
        if (!m_start)
            m_start = wordStart;
        // The end never moves back, even if a later word is timed to end earlier.
        m_end = std::max(m_end.value_or(wordEnd), wordEnd);
        m_text += word.text;

        const std::optional<QString> last = lastMeaningful(trimmed);
        const QString c = last.value_or(QString());
        const double span = *m_end - *m_start;
        bool closes = false;
        if (c == u"." || c == u"?" || c == u"!" || c == u"\u2026") {
            closes = true;
        } else if (span >= m_softLimit) {
            // With a soft limit of 10 and a hard limit of 20, a comma at a span of 8 leaves the
            // segment open and one at 12 closes it; an ordinary word closes it only from 20 on.
            // The pause limit is compared with the word's own duration, not with a gap between
            // words.
            closes = c == u"," || c == u";" || c == u":" || wordEnd - wordStart >= m_pauseLimit || span >= m_hardLimit;
        } else {
            // Has an effect only when the hard limit is below the soft one.
            closes = span >= m_hardLimit;
        }
        if (closes) {
            if (std::optional<TranscriptSegment> segment = close())
                closed.append(*std::move(segment));
        }
    }
    return closed;
}

// Hands out whatever is open, finished sentence or not, and leaves the segmenter empty; with no
// timed word there is no segment.
std::optional<TranscriptSegment> SpeechSegmenter::take()
{
    const bool timed = m_start && m_end;
    std::optional<TranscriptSegment> segment = close();
    return timed ? segment : std::nullopt;
}

std::optional<TranscriptSegment> SpeechSegmenter::close()
{
    const QString trimmed = TextKit::trimWhitespaceAndNewlines(m_text);
    const std::optional<double> start = m_start;
    const std::optional<double> end = m_end;
    // Reset before the check, so the next word starts a new segment even when this one yields
    // nothing.
    m_text.clear();
    m_start.reset();
    m_end.reset();
    if (trimmed.isEmpty() || !start || !end)
        return std::nullopt;
    return TranscriptSegment{*start, *end, trimmed, std::nullopt};
}

// For a word ending in a full stop, a quote and a bracket, the bracket and the quote are stripped
// and the full stop is returned. A text made only of closers gives none.
std::optional<QString> SpeechSegmenter::lastMeaningful(const QString &text)
{
    QString rest = text;
    while (!rest.isEmpty() && std::ranges::find(closers, lastScalar(rest)) != closers.end())
        rest.truncate(lastClusterStart(rest));
    if (rest.isEmpty())
        return std::nullopt;
    return rest.mid(lastClusterStart(rest));
}
