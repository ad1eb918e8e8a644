/*
 * Keeps a meeting's segments in its folder as JSON and turns them into readable transcripts. Both
 * transcript builders walk the list once in the given order, gather neighbouring segments into a
 * run and write a line when the run closes; the last run is closed after the loop. A segment
 * without a speaker takes the label of the run before it. Time ranges in text lines are parsed
 * separately, by a strict reader of clock times.
 */
#include "Core/files/TranscriptSegmentsStore.h"

#include "Core/base/FileIO.h"
#include "Core/base/TextKit.h"
#include "Core/files/Timecode.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace TranscriptSegmentsStore {

namespace {

const QString s_fileName = QStringLiteral("transcript.json");
const QString s_me = QStringLiteral("Tu");
const QString s_other = QStringLiteral("Interlocutore");

// The label of a segment: its own speaker's, else the running label, else "Interlocutore".
QString labelOf(const TranscriptSegment &segment, const std::optional<QString> &current)
{
    if (segment.speaker)
        return *segment.speaker == TranscriptSegment::Speaker::me ? s_me : s_other;
    return current.value_or(s_other);
}

bool anySpeaker(const QList<TranscriptSegment> &segments)
{
    for (const TranscriptSegment &segment : segments) {
        if (segment.speaker)
            return true;
    }
    return false;
}

// Neighbouring segments that end up on one line. The start is that of the segment that opened the
// run; labeledTranscript() leaves it at 0 because it prints no times.
struct Run {
    std::optional<QString> label;
    double start = 0;
    QStringList texts;

    // Blank segments add only spaces, which the trim removes, so a run made of nothing else comes
    // out empty and gets no line.
    QString joined() const { return TextKit::trimWhitespaceAndNewlines(texts.join(QLatin1Char(' '))); }
};

std::optional<QString> joinLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

std::optional<double> seconds(const QString &time)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    double total = 0;
    for (const QString &piece : TextKit::trimSpacesAndTabs(time).split(QLatin1Char(':'))) {
        if (!decimal.match(piece).hasMatch())
            return std::nullopt;
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        // Each further piece shifts the total by a factor of 60: "01:02:03.5" goes 1, 62, 3723.5.
        // Any number of pieces works, so "02:03" is 123.
        total = total * 60 + value;
    }
    return total;
}

} // namespace

void save(const QList<TranscriptSegment> &segments, const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + s_fileName;
    if (segments.isEmpty()) {
        (void)FileIO::removeFile(path);
        return;
    }
    // Encoding is finished before the file is touched, so a list that cannot be encoded leaves the
    // earlier file as it was.
    if (const std::optional<QByteArray> bytes = TranscriptSegment::encodeList(segments))
        (void)FileIO::writeData(path, *bytes);
}

QList<TranscriptSegment> load(const QString &folder)
{
    const FileIO::DataRead read = FileIO::readData(folder + QLatin1Char('/') + s_fileName);
    if (!read.ok())
        return {};
    return TranscriptSegment::decodeList(read.data).value_or(QList<TranscriptSegment>());
}

std::optional<QString> labeledTranscript(const QList<TranscriptSegment> &segments)
{
    if (!anySpeaker(segments))
        return std::nullopt;
    QStringList lines;
    Run run;
    const auto close = [&lines](Run &closing) {
        const QString text = closing.joined();
        if (!text.isEmpty() && closing.label)
            lines.append(*closing.label + QStringLiteral(": ") + text);
        // The same Run object is used for the next speaker, so its texts must go even when no line
        // was written.
        closing.texts.clear();
    };
    for (const TranscriptSegment &segment : segments) {
        // "Ciao" by me, "come va" without a speaker and "Bene" by the other give "Tu: Ciao come
        // va" and "Interlocutore: Bene".
        const QString label = labelOf(segment, run.label);
        // At the first segment the run has no label yet, which differs from any text, so the label
        // is set there.
        if (label != run.label) {
            close(run);
            run.label = label;
        }
        run.texts.append(TextKit::trimWhitespaceAndNewlines(segment.text));
    }
    close(run);
    return joinLines(lines);
}

std::optional<QString> timestampedTranscript(const QList<TranscriptSegment> &segments)
{
    if (segments.isEmpty())
        return std::nullopt;
    // Without any speaker each segment falls back to the same label; it is then not printed, and
    // only the time cuts the runs.
    const bool showLabels = anySpeaker(segments);
    QStringList lines;
    std::optional<Run> run;
    const auto close = [&lines, showLabels](const Run &closing) {
        const QString text = closing.joined();
        if (text.isEmpty())
            return;
        QString line = Timecode::label(closing.start) + QLatin1Char(' ');
        if (showLabels && closing.label)
            line += *closing.label + QStringLiteral(": ");
        lines.append(line + text);
    };
    for (const TranscriptSegment &segment : segments) {
        const QString label = labelOf(segment, run ? run->label : std::nullopt);
        // A run holds text once a segment with words has joined it.
        const bool opensRun
            = !run || label != run->label || (segment.start - run->start > 30 && !run->joined().isEmpty());
        if (opensRun) {
            if (run)
                close(*run);
            run = Run{label, segment.start, {}};
        }
        run->texts.append(TextKit::trimWhitespaceAndNewlines(segment.text));
    }
    // The list is not empty here and its first segment opened a run, so there is one to close.
    close(*run);
    return joinLines(lines);
}

std::optional<std::pair<double, double>> parseTimeRange(const QString &line)
{
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype shut = line.indexOf(QLatin1Char(']'));
    if (open < 0 || shut < 0 || shut < open)
        return std::nullopt;
    // "[00:00:01.500 --> 00:00:04.000] Ciao" splits into two times, 1.5 and 4 seconds; the spaces
    // around the arrow are trimmed in seconds().
    const QStringList pieces = line.mid(open + 1, shut - open - 1).split(QStringLiteral("-->"));
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<double> start = seconds(pieces.at(0));
    const std::optional<double> end = seconds(pieces.at(1));
    // "9e307:00" overflows: a time that is no number could not be written with the others.
    if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end))
        return std::nullopt;
    return std::pair{*start, *end};
}

} // namespace TranscriptSegmentsStore
