#pragma once

#include "Core/files/TranscriptSegment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The parse state of one whisper run: standard output arrives in arbitrary pieces, is split
// into lines at its line breaks and each whole line decoded as UTF-8; a line carrying a
// bracketed time range and text adds to the text and, when its range reads, to the timed
// segments.
class WhisperStream
{
public:
    // Whisper's lines are short; the characters of one line kept at most (bytes, for raw output).
    static constexpr qsizetype maxLineLength = 16 * 1024;

    // Takes raw output bytes. A line, and any character in it, split between two reads is kept
    // whole; bytes that are not UTF-8 become replacement characters within their line.
    // Returns the text so far when the bytes completed at least one recognised line.
    std::optional<QString> appendBytes(QByteArrayView bytes);
    // The same for decoded text.
    std::optional<QString> append(const QString &chunk);
    // Parses one line; tells whether it carried text.
    bool ingest(const QString &line);
    // Takes in the unfinished last line (and an incomplete character left by the last read) and
    // returns the final text: repeats collapsed, joined with single spaces, trimmed.
    [[nodiscard]] QString finalText();

    [[nodiscard]] const QStringList &segments() const { return m_segments; }
    [[nodiscard]] const QList<TranscriptSegment> &timed() const { return m_timed; }

    // The text after the first "]" of a line holding "-->" and "]", blanks trimmed; none when empty.
    [[nodiscard]] static std::optional<QString> extractSegment(const QString &line);
    // Runs of four or more equal lines (trimmed, lower case) become their first line.
    [[nodiscard]] static QStringList collapseRepeats(const QStringList &lines);
    // Runs of four or more segments of equal text become one spanning the run.
    [[nodiscard]] static QList<TranscriptSegment> collapseTimed(const QList<TranscriptSegment> &segments);
    // The segments as a transcript can hold them: an end before its start moves to the start,
    // times lie between 0 and `audioSeconds` (when known), and starts are in order (equal
    // starts keep their order). Segments with a time that is not finite never get here.
    [[nodiscard]] static QList<TranscriptSegment> orderedTimes(QList<TranscriptSegment> segments,
        std::optional<double> audioSeconds);

private:
    void takeLinePart(QStringView part);
    void takeLineBytes(QByteArrayView part);

    QByteArray m_pendingBytes; // the unfinished last line of the raw output
    QString m_lineBuffer;
    QStringList m_segments;
    QString m_partial; // the segments so far joined with spaces, grown line by line
    QList<TranscriptSegment> m_timed;
};
