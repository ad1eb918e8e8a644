#pragma once

#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QString>

#include <optional>

// Groups the timed words of the system speech engine into sentence-like transcript segments:
// a segment closes at the end of a sentence, after its soft length also at clause punctuation
// or after a long word, and always at its hard length.
class SpeechSegmenter
{
public:
    // One recognised word; its text may carry its own leading or trailing spaces.
    struct Word {
        QString text;
        std::optional<double> start; // seconds in the audio file
        std::optional<double> end;
    };

    SpeechSegmenter(double softLimit, double hardLimit, double pauseLimit);

    // Adds the words of one recognition result whose time range starts at `rangeStart` and
    // returns the segments they closed, in order.
    [[nodiscard]] QList<TranscriptSegment> add(const QList<Word> &words, double rangeStart);

    // The open segment, when it has text and times; the open segment is reset either way.
    [[nodiscard]] std::optional<TranscriptSegment> take();

    // The last character of `text` once closing quotes and brackets are skipped.
    [[nodiscard]] static std::optional<QString> lastMeaningful(const QString &text);

    [[nodiscard]] double softLimit() const { return m_softLimit; }
    [[nodiscard]] double hardLimit() const { return m_hardLimit; }
    [[nodiscard]] double pauseLimit() const { return m_pauseLimit; }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] std::optional<double> start() const { return m_start; }
    [[nodiscard]] std::optional<double> end() const { return m_end; }

private:
    std::optional<TranscriptSegment> close();

    double m_softLimit;
    double m_hardLimit;
    double m_pauseLimit;
    QString m_text;
    std::optional<double> m_start;
    std::optional<double> m_end;
};
