#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class ProfileContext;

// The self-review request of one meeting: the user's conduct judged from the timed transcript.
namespace DebriefRequest {

// Characters (grapheme clusters) above which the middle of the transcript is left out, and
// how many are kept at each end.
inline constexpr int s_clipAbove = 119600;
inline constexpr int s_keepHead = 79733;
inline constexpr int s_keepTail = 39866;

[[nodiscard]] QString omissionMarker();
// The transcript whole up to the limit, else its head, the marker and its tail.
[[nodiscard]] QString clipped(const QString &timedTranscript);
// Who is who in the transcript: the speaker labels can be trusted, or one microphone heard all.
[[nodiscard]] QString speakerNote(bool hasSpeakers);

[[nodiscard]] QString userMessage(const QString &timedTranscript);
[[nodiscard]] QString systemPrompt(bool hasSpeakers,
    const std::optional<QString> &title,
    const std::optional<QString> &project,
    const std::optional<QDateTime> &date,
    const ProfileContext &profile);

} // namespace DebriefRequest
