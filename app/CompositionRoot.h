#pragma once

#include "Core/store/StoreServices.h"

#include <functional>
#include <memory>

class AudioRecorder;
class CalendarFolders;
class CalendarStore;
class MicAutoRecorder;
class MicrophoneUse;
class NotificationCenter;
class Notices;
class Notifier;
class NotifierActionsApp;
class PostRecordingPipeline;
class PreCallEvents;
class PreCallQTimer;
class RecorderCalendar;
class RecorderModel;
class RecorderNotifier;
class RecorderShell;
class RunningApps;
class SystemSpeechBackend;
class TranscriptionEngineChoice;
class WhisperTranscriber;
class CallAlert;
class LibraryWatcher;
class ProfileContext;

// Makes the platform's implementations (desktop notices, the secret service, the desktop's
// search index, the web share client and its retry queue, the calendars, the capture, whisper)
// and hands them to the core through its interfaces: the shared calendar store, notifier and
// recording controller with its pipeline and microphone watcher. One per process, made in
// main() before any view loads and kept until it returns.
class CompositionRoot
{
public:
    // `openWindow` brings the main window forward (the notices' answers call it).
    explicit CompositionRoot(std::function<void()> openWindow = {});
    ~CompositionRoot(); // takes back what the core must not use after it
    CompositionRoot(const CompositionRoot &) = delete;
    CompositionRoot &operator=(const CompositionRoot &) = delete;

    // What the meeting store is handed: the share client, its retry queue, the profile, the
    // reminders mirror.
    [[nodiscard]] static StoreServices storeServices();

    [[nodiscard]] RecorderModel &recorder() const { return *m_model; }
    [[nodiscard]] Notifier &notifier() const { return *m_notifier; }
    [[nodiscard]] CalendarStore &calendar() const { return *m_calendar; }
    [[nodiscard]] MicAutoRecorder &autoRecorder() const { return *m_autoRecorder; }
    [[nodiscard]] TranscriptionEngineChoice &transcription() const { return *m_choice; }
    [[nodiscard]] NotificationCenter &notificationCenter() const { return *m_center; }
    // What the AI requests tell about the user, read from the profile at each use.
    [[nodiscard]] const ProfileContext &profile() const { return *m_profile; }

private:
    void makeCalendar();
    void makeNotifier(std::function<void()> openWindow);
    void makeRecorder(std::function<void()> openWindow);

    std::unique_ptr<Notices> m_notices;
    std::shared_ptr<CalendarFolders> m_calendarFolders;
    std::unique_ptr<CalendarStore> m_calendar;
    std::unique_ptr<NotificationCenter> m_center;
    std::unique_ptr<NotifierActionsApp> m_actions;
    std::unique_ptr<CallAlert> m_alert;
    std::unique_ptr<PreCallEvents> m_preCallEvents;
    std::unique_ptr<PreCallQTimer> m_preCallTimer;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<RecorderNotifier> m_recorderNotifier;
    std::unique_ptr<RecorderCalendar> m_recorderCalendar;
    std::unique_ptr<RecorderShell> m_recorderShell;
    std::unique_ptr<RunningApps> m_runningApps;
    std::unique_ptr<SystemSpeechBackend> m_speech;
    std::unique_ptr<AudioRecorder> m_audio;
    std::unique_ptr<RecorderModel> m_model;
    std::unique_ptr<WhisperTranscriber> m_whisper;
    std::unique_ptr<TranscriptionEngineChoice> m_choice;
    std::unique_ptr<ProfileContext> m_profile;
    std::unique_ptr<PostRecordingPipeline> m_pipeline;
    std::unique_ptr<MicrophoneUse> m_microphone;
    std::unique_ptr<MicAutoRecorder> m_autoRecorder;
    // Reloads the store when the storage root changes beside the application.
    std::unique_ptr<LibraryWatcher> m_libraryWatcher;
};
