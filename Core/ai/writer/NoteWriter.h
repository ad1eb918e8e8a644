#pragma once

#include <QString>

#include <expected>
#include <optional>

// Turns a meeting's transcript into its AI note, "notes.md".
namespace NoteWriter {

enum class Failure {
    noKey,
    noTranscript,
    // "notes.md" is there but cannot be read, or the new text could not be written.
    notWritten,
};
[[nodiscard]] QString message(Failure failure);

// Writes the note: a history version of the old one, action bullets normalised, the done marks
// of the old note carried over, an atomic write, the truncated flag in "meta.json" and the
// personal notes the note took into account in "mynotes-synced.md". Returns the text written.
// A "notes.md" that exists but cannot be read is never written over.
[[nodiscard]] std::expected<QString, Failure> persist(
    const QString &text, const QString &folder, const std::optional<QString> &personalNotes, bool truncated);

} // namespace NoteWriter
