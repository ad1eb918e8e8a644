#pragma once

#include <QList>
#include <QString>

#include <optional>

class IcuRegex;

// Bracketed time labels of notes and transcripts: "[m:ss]" below one hour, "[h:mm:ss]" from then on.
namespace Timecode {

struct Split {
    QString text;
    std::optional<double> at; // seconds; none when the text holds no label
};

// "\[(?:(\d+):)?(\d{1,2}):(\d{2})\]": hours, minutes, seconds.
[[nodiscard]] const IcuRegex &regex();

[[nodiscard]] QString label(double seconds);

// "m:ss" below one hour, "h:mm:ss" from then on, of a whole number of seconds.
[[nodiscard]] QString clockText(qint64 totalSeconds);

// The text without its first label, and that label's time.
[[nodiscard]] Split split(const QString &text);

// Every label of the text, where it stands.
struct Label {
    qsizetype start = 0;
    qsizetype length = 0;
    double seconds = 0;
};
[[nodiscard]] QList<Label> labels(const QString &text);

} // namespace Timecode
