#pragma once

#include "Core/files/TranscriptSegment.h"

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

// The parse state of one whisper run: standard output arrives in arbitrary pieces, is decoded
// as UTF-8 across the pieces and split into lines; a line carrying a bracketed time range and
// text adds to the text and, when its range reads, to the timed segments.
class WhisperStream
{
public:
    // Whisper's lines are short; the characters of one line kept at most.
    static constexpr qsizetype maxLineLength = 16 * 1024;

    // Takes raw output bytes. A multibyte character split between two reads is kept whole.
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

private:
    void takeLinePart(QStringView part);

    // Tells whether bytes of an unfinished character wait for the next read.
    class Decoder : public QStringDecoder
    {
    public:
        Decoder()
            : QStringDecoder(QStringDecoder::Utf8)
        {
        }
        [[nodiscard]] bool pending() const { return state.remainingChars > 0; }
    };

    Decoder m_decoder;
    QString m_lineBuffer;
    QStringList m_segments;
    QString m_partial; // the segments so far joined with spaces, grown line by line
    QList<TranscriptSegment> m_timed;
};
