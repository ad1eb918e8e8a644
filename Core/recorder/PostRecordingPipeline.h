#pragma once

#include "Core/ai/AIService.h"
#include "Core/ai/writer/NoteWriter.h"
#include "Core/recorder/TranscriptionEngineChoice.h"

#include <QCoreApplication>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Defaults;
class MeetingStore;
class ProfileContext;
class RecorderModel;
class RecorderNotifier;
struct CalEvent;

// What happens to a finished recording: its mix becomes "transcript.txt" and "transcript.json"
// (speakers tagged from the raw tracks), the raw tracks go once the transcript is on disk and
// the mix is trusted, the compressed copy is made for audio sync, and a transcript of 20 words
// or more becomes the AI note. Progress and outcome go to the controller's status line. Main
// thread; one run at a time (the callers hold the busy flags).
class PostRecordingPipeline
{
    Q_DECLARE_TR_FUNCTIONS(PostRecordingPipeline)

public:
    using Transcription = std::expected<TranscriptionEngineChoice::Result, TranscriptionEngineChoice::Failure>;
    using Transcribe
        = std::function<QCoro::Task<Transcription>(QString path, TranscriptionEngineChoice::PartialHandler onPartial)>;

    struct Services {
        RecorderModel *model = nullptr;
        RecorderNotifier *notifier = nullptr; // the immediate notifications
        // The note-ready notification: meeting id and its title.
        std::function<void(const QString &meetingID, const std::optional<QString> &title)> noteReady;
        const MeetingStore *store = nullptr; // what the note writer reads of the library
        const ProfileContext *profile = nullptr;
        // Runs the transcription; by default the engine choice.
        TranscriptionEngineChoice *engine = nullptr;
        Transcribe transcribe;
        // The AI settings of a note, read at the moment of use (the key included).
        std::function<NoteWriter::Settings()> settings;
        Defaults *defaults = nullptr; // null: the shared defaults
        TranscriptionEngineChoice::CloudFiles cloud;
        AIService::Options ai;
    };

    static constexpr std::chrono::seconds downloadTimeout{90};
    // A mix this much shorter than the longer raw track is not trusted with their removal.
    static constexpr double mixShortfallLimit = 1.0; // seconds
    static constexpr int leastWords = 20;

    explicit PostRecordingPipeline(Services services);
    // What the pipeline was given; note regeneration writes with the same settings.
    [[nodiscard]] const Services &services() const { return m_services; }

    // The whole road for one mixed file in its meeting folder, up to its transcript; its note
    // is then asked for on its own, and the road ends without waiting for it. Never fails
    // visibly: outcomes go to the controller and to transcribeFailure().
    QCoro::Task<> transcribe(QString audioPath);
    // The AI note of `transcript` (the final text of this run, never a late partial one).
    QCoro::Task<> generateNotes(QString transcript);
    // A generated note that could not be written to disk.
    void noteWriteFailed(const QString &errorDescription);

    // Nil at the start of a run; the failure message when the transcript could not be made or saved.
    [[nodiscard]] std::optional<QString> transcribeFailure() const { return m_transcribeFailure; }

    // "eventId" and "title" of the event into the folder's "meta.json"; other keys stay.
    static void writeEventMeta(const QString &folder, const CalEvent &event);

    // The pieces between whitespace characters.
    [[nodiscard]] static int wordCount(const QString &text);
    [[nodiscard]] static bool isInsufficient(const QString &text) { return wordCount(text) < leastWords; }

    [[nodiscard]] static QString transcribeFailedText();
    [[nodiscard]] static QString transcriptUnsavedText();
    [[nodiscard]] static QString noteUnsavedText();

private:
    [[nodiscard]] std::optional<QString> personalNotes() const;
    [[nodiscard]] bool rawTracksMayGo(const QString &folder, const QString &audioPath) const;

    Services m_services;
    std::optional<QString> m_transcribeFailure;
    // Held while the pipeline lives: a note request that outlives it drops its answer.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
