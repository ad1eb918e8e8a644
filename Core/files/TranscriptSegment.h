#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One timed piece of speech of a transcript ("transcript.json").
struct TranscriptSegment {
    enum class Speaker {
        me, // "me": the user at this computer's microphone
        other, // "other": anyone heard through the system audio
    };

    double start = 0; // seconds from the start of the recording
    double end = 0;
    QString text;
    std::optional<Speaker> speaker; // none when the speakers were not told apart

    // start "-" end "-" speaker, numbers in their shortest exact form: "12.5-15.0-me", "3.0-4.25-".
    QString id() const;

    friend bool operator==(const TranscriptSegment &, const TranscriptSegment &) = default;

    static QString rawValue(Speaker speaker);
    static std::optional<Speaker> speakerFromRaw(const QString &raw);

    // The segment playing at `time`: the last one starting at or before time + 0.05 s.
    // The list must be sorted by start.
    static std::optional<qsizetype> activeIndex(const QList<TranscriptSegment> &segments, double time);

    // The array of "transcript.json"; none when any element lacks a required key, has a value
    // of the wrong type or an unknown speaker.
    static std::optional<QList<TranscriptSegment>> decodeList(const QByteArray &json);
    // Compact, sorted keys, "/" escaped; none when a time is not a finite number.
    static std::optional<QByteArray> encodeList(const QList<TranscriptSegment> &segments);
};

size_t qHash(const TranscriptSegment &segment, size_t seed = 0) noexcept;
