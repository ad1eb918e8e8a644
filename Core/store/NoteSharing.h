#pragma once

#include "Core/store/Meeting.h"

#include <QString>

#include <optional>

class MeetingStore;

// The transcript choice of a meeting's web copy: what the user chose
// ("share.transcript." + id in the user defaults), what the last publication carried
// ("publishedTranscript" in "meta.json") and which transcript text goes with it.
namespace NoteSharing {

[[nodiscard]] bool includesTranscript(const Meeting &meeting);
[[nodiscard]] std::optional<bool> publishedTranscript(const Meeting &meeting);
// The formatted transcript, else the raw one, trimmed; none when both are blank.
[[nodiscard]] std::optional<QString> transcriptForShare(const Meeting &meeting, const MeetingStore *store = nullptr);
// Both do nothing when the meeting has no readable "meta.json": the file is never created here.
void recordPublishedTranscript(bool included, const Meeting &meeting);
void forgetPublishedTranscript(const Meeting &meeting);

} // namespace NoteSharing
