// Whisper's timed output as it arrives through the pipe, in pieces of any size. Beyond not
// failing: the pieces give the lines the whole output gives, each decoded by itself; every
// timed segment has finite times; ordered, the segments can be written and read back, with
// starts in order, no end before its start and nothing past the audio's end.
#include "Core/audio/speech/WhisperStream.h"
#include "Core/files/TranscriptSegment.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QStringList wholeLines(const QByteArray &bytes)
{
    QStringList out;
    for (const QByteArray &line : bytes.split('\n')) {
        if (const std::optional<QString> text = WhisperStream::extractSegment(QString::fromUtf8(line)))
            out.append(*text);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte sets the sizes of the pieces, the second the audio's length.
    const unsigned pieces = data[0];
    const double audioSeconds = data[1] * 7.5;
    const QByteArray output = Fuzz::bytes(data + 2, size - 2);

    WhisperStream stream;
    qsizetype at = 0;
    for (unsigned step = 0; at < output.size(); ++step) {
        const qsizetype piece = 1 + qsizetype((pieces >> (step % 8)) & 7) * qsizetype(1 + step % 3);
        (void)stream.appendBytes(QByteArrayView(output).sliced(at, std::min(piece, output.size() - at)));
        at += piece;
    }
    (void)stream.finalText();
    if (stream.segments() != wholeLines(output))
        Fuzz::fail("whisper-lines",
            "read in pieces, the lines differ from the whole output's",
            QString::fromUtf8(output));

    for (const TranscriptSegment &segment : stream.timed())
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end))
            Fuzz::fail("whisper-lines", "a segment time that is no number", segment.text);

    const QList<TranscriptSegment> ordered = WhisperStream::orderedTimes(stream.timed(), audioSeconds);
    if (ordered.size() != stream.timed().size())
        Fuzz::fail("whisper-lines", "ordering lost a segment");
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const TranscriptSegment &segment = ordered.at(i);
        if (segment.end < segment.start || segment.start < 0 || (audioSeconds > 0 && segment.end > audioSeconds))
            Fuzz::fail("whisper-lines", "a segment out of the audio or reversed", segment.text);
        if (i > 0 && ordered.at(i - 1).start > segment.start)
            Fuzz::fail("whisper-lines", "starts out of order", segment.text);
    }
    if (!ordered.isEmpty()) {
        const std::optional<QByteArray> encoded = TranscriptSegment::encodeList(ordered);
        if (!encoded)
            Fuzz::fail("whisper-lines", "the segments cannot be written");
        const std::optional<QList<TranscriptSegment>> back = TranscriptSegment::decodeList(*encoded);
        if (!back || back->size() != ordered.size())
            Fuzz::fail("whisper-lines", "the written segments do not read back", QString::fromUtf8(*encoded));
    }
    return 0;
}
