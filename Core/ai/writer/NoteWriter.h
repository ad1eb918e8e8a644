#pragma once

#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/ai/SummaryDetail.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>
#include <variant>

class AIManager;
class MeetingStore;
class ProfileContext;

// Turns a meeting's transcript into its AI note, "notes.md".
namespace NoteWriter {

enum class Failure {
    noKey,
    noTranscript,
    // "notes.md" is there but cannot be read, or the new text could not be written.
    notWritten,
};
[[nodiscard]] QString message(Failure failure);

// A failure of the writer itself, or of the provider call.
struct ComposeError {
    std::variant<Failure, AIService::AIError> error;

    [[nodiscard]] QString message() const;
    [[nodiscard]] AIService::Remedy remedy() const;
};

// The AI settings a note is written with, read on the main thread.
struct Settings {
    std::optional<QString> key; // none when no key is stored; empty for the Norvane AI service
    AIProvider provider = AIProvider::norvane;
    QString model;
    QString templateID;
    SummaryDetail detail = SummaryDetail::standard;

    [[nodiscard]] static Settings from(const AIManager &ai);
};

// Asks the provider for the note of a transcript. `templateID` and `detail` override the settings'
// defaults. The meeting's files are read off the main thread; nothing is written.
[[nodiscard]] QCoro::Task<std::expected<AIService::Reply, ComposeError>> compose(const MeetingStore &store,
    Settings settings,
    const ProfileContext *profile,
    std::optional<QString> folder,
    QString transcript,
    std::optional<QString> personalNotes,
    std::optional<QString> templateID,
    std::optional<SummaryDetail> detail,
    AIService::Options options = {});

// The "meta.json" key holding the content hash of "notes.md" as the AI last wrote it.
inline const QString aiNoteHashKey = QStringLiteral("aiNoteHash");

// Writes the note: a history version of the old one, action bullets normalised, the done marks
// of the old note carried over, an atomic write, the truncated flag and the hash of the text
// written in "meta.json", and the personal notes the note took into account in
// "mynotes-synced.md". Returns the text written.
// A "notes.md" that exists but cannot be read is never written over.
[[nodiscard]] std::expected<QString, Failure> persist(
    const QString &text, const QString &folder, const std::optional<QString> &personalNotes, bool truncated);

} // namespace NoteWriter
