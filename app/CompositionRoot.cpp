/*
 * Connects the desktop's implementations to the core and fixes the order in which they come to
 * exist. The constructor first installs the process-wide backends and the meeting store's
 * services, then builds three layers, calendar, notifier and recorder, each of which dereferences
 * members made by the one before. Members own the objects, while the core mostly receives raw
 * pointers to them, so every borrower depends on the declaration order in the header, which
 * destroys later members first. The destructor withdraws the shared pointers and the links between
 * members before that destruction begins.
 */
#include "app/CompositionRoot.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/ProfileContext.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/audio/AudioRecorder.h"
#include "Core/audio/speech/WhisperTranscriber.h"
#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/base/Defaults.h"
#include "Core/base/Notices.h"
#include "Core/files/SpotlightIndex.h"
#include "Core/recorder/MicAutoRecorder.h"
#include "Core/recorder/PostRecordingPipeline.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/TranscriptionEngineChoice.h"
#include "Core/services/CalendarStore.h"
#include "Core/services/Notifier.h"
#include "Core/services/PendingUnpublishDefaults.h"
#include "Core/services/PreCallQTimer.h"
#include "Core/services/ReminderListMirror.h"
#include "Core/services/ShareServiceHttp.h"
#include "Core/services/UserProfile.h"
#include "Core/store/LibraryWatcher.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/StoreServices.h"
#include "app/shell/CallAlertDialog.h"
#include "app/shell/NotifierActionsApp.h"
#include "app/shell/OnboardingPermissions.h"
#include "app/shell/PhotoConverterQImage.h"
#include "app/shell/PreCallEvents.h"
#include "app/shell/RecorderCalendarStore.h"
#include "app/shell/RecorderNotifierBridge.h"
#include "app/shell/RecorderShellApp.h"
#include "platform/audio/CapturePulse.h"
#include "platform/audio/MicrophoneUsePulse.h"
#include "platform/audio/RunningAppsPulse.h"
#include "platform/calendar/CalendarFolders.h"
#include "platform/calendar/ReminderListVdir.h"
#include "platform/notifications/NoticesDBus.h"
#include "platform/notifications/NotificationCenterDBus.h"
#include "platform/search/SearchIndexLocal.h"
#include "platform/secrets/SecretServiceBackend.h"
#include "platform/speech/SystemSpeechLinux.h"

#include <QDesktopServices>

namespace {

// The profile paragraph of the AI requests, read from the defaults at the moment of use.
class ProfileFromDefaults final : public ProfileContext
{
public:
    QString aiContext(bool addressByName) const override { return UserProfile::aiContext(addressByName); }
};

} // namespace

CompositionRoot::CompositionRoot(std::function<void()> openWindow)
    : m_notices(std::make_unique<NoticesDBus>())
{
    // Installed before the other steps, so whatever they build finds the shared notices in place.
    // It is a raw pointer into m_notices, which is why the destructor clears it.
    Notices::setShared(m_notices.get());
    // Both stores are constructed whatever the answer; the availability flag, read once here,
    // decides between them for the whole run.
    SecretStore::setBackend(SecretStore::automaticBackend(SecretServiceBackend::isAvailable(),
        std::make_unique<SecretServiceBackend>(),
        std::make_unique<SecretFileStore>()));
    SpotlightIndex::setBackend(&SearchIndexLocal::shared());
    UserProfile::shared().setPhotoConverter(std::make_shared<PhotoConverterQImage>());

    // The store has its services before the watcher, which can make it reload, exists.
    MeetingStore::shared().setServices(storeServices());
    m_libraryWatcher = std::make_unique<LibraryWatcher>(MeetingStore::shared());
    makeCalendar();
    // The callback is copied here and moved only into the last call; moving it earlier would leave
    // makeRecorder with an emptied function.
    makeNotifier(openWindow);
    makeRecorder(std::move(openWindow));
}

StoreServices CompositionRoot::storeServices()
{
    StoreServices services;
    services.share = std::make_shared<ShareServiceHttp>();
    services.pendingUnpublish = std::make_shared<PendingUnpublishDefaults>();
    // The shared profile lives as long as the process; the store only borrows it.
    services.profile = std::shared_ptr<ProfileView>(&UserProfile::shared(), [](ProfileView *) {});
    services.reminders = std::make_shared<ReminderListMirror>(std::make_shared<ReminderListVdir>());
    return services;
}

void CompositionRoot::makeCalendar()
{
    CalendarFolders::setDefaultOpener([](const QUrl &url) { QDesktopServices::openUrl(url); });
    m_calendarFolders = std::make_shared<CalendarFolders>();
    m_calendar = std::make_unique<CalendarStore>(m_calendarFolders, Clock::shared());
    CalendarStore::setShared(m_calendar.get());
}

// Needs makeCalendar to have run, since the pre-call events take a reference to the calendar
// store.
void CompositionRoot::makeNotifier(std::function<void()> openWindow)
{
    m_center = std::make_unique<NotificationCenterDBus>();
    // The first-run guide shows what this desktop has: a sound server, a notification service.
    OnboardingPermissions::install(*m_center);
    m_actions = std::make_unique<NotifierActionsApp>(std::move(openWindow));
    m_alert = std::make_unique<CallAlertDialog>();
    m_preCallEvents = std::make_unique<PreCallEvents>(*m_calendar);
    m_preCallTimer = std::make_unique<PreCallQTimer>();
    // The parts are borrowed pointers. Their owners are declared before m_notifier, so the
    // notifier is destroyed while they still exist; keep that order when adding one.
    Notifier::Parts parts;
    parts.center = m_center.get();
    parts.store = &MeetingStore::shared();
    parts.actions = m_actions.get();
    parts.alert = m_alert.get();
    parts.events = m_preCallEvents.get();
    parts.timer = m_preCallTimer.get();
    parts.clock = &Clock::shared();
    parts.defaults = &Defaults::shared();
    m_notifier = std::make_unique<Notifier>(parts);
    Notifier::setShared(m_notifier.get());
}

// Runs last of the three: it dereferences both m_notifier and m_calendar.
void CompositionRoot::makeRecorder(std::function<void()> openWindow)
{
    m_recorderNotifier = std::make_unique<RecorderNotifierBridge>(*m_notifier);
    m_recorderCalendar = std::make_unique<RecorderCalendarStore>(*m_calendar);
    m_recorderShell = std::make_unique<RecorderShellApp>(std::move(openWindow));
    m_runningApps = std::make_unique<RunningAppsPulse>();
    m_speech = std::make_unique<SystemSpeechLinux>();
    m_audio = std::make_unique<AudioRecorder>(std::make_unique<CapturePulse>(),
        [] { return Dates::toReferenceSeconds(Clock::shared().now()); });
    // A run that hangs or loops is ended: three times the audio's length, ten minutes at least.
    WhisperTranscriber::Options whisper;
    // With these values a two-minute recording works out at six minutes and gets the ten-minute
    // floor, while a one-hour recording gets three hours. The two limits meet at 200 seconds of
    // audio.
    whisper.timeout = std::chrono::minutes(10);
    whisper.perAudioSecond = std::chrono::seconds(3);
    m_whisper = std::make_unique<WhisperTranscriber>(whisper);

    RecorderModel::Services services;
    services.defaults = &Defaults::shared();
    services.recorder = m_audio.get();
    services.notifier = m_recorderNotifier.get();
    services.speech = m_speech.get();
    services.calendar = m_recorderCalendar.get();
    services.runningApps = m_runningApps.get();
    services.store = &MeetingStore::shared();
    services.shell = m_recorderShell.get();
    services.whisperAvailable = m_whisper->isAvailable();
    // Only the starting value; the connection below updates it whenever the AI settings change.
    services.apiKeyConfigured = AIManager::shared().keyForCurrentProvider().has_value();
    m_model = std::make_unique<RecorderModel>(services);
    RecorderModel::setShared(m_model.get());
    RecorderModel *model = m_model.get();
    // The model is also the connection's context object, so the connection ends with it and the
    // captured pointer is not used afterwards.
    QObject::connect(&AIManager::shared(), &AIManager::changed, model, [model] {
        model->setApiKeyConfigured(AIManager::shared().keyForCurrentProvider().has_value());
    });
    // These two were built with the notifier, before the model existed, so they receive it late.
    // The destructor sets both back to null because they outlive it.
    m_actions->setRecorder(m_model.get());
    m_preCallEvents->setRecorder(m_model.get());

    m_choice = std::make_unique<TranscriptionEngineChoice>(
        TranscriptionEngineChoice::Services{m_model.get(), m_speech.get(), m_whisper.get(), nullptr, nullptr, nullptr});
    m_profile = std::make_unique<ProfileFromDefaults>();
    PostRecordingPipeline::Services pipeline;
    pipeline.model = m_model.get();
    pipeline.notifier = m_recorderNotifier.get();
    // The lambda keeps a plain pointer, valid because m_notifier is declared before m_pipeline and
    // so outlives it.
    Notifier *notifier = m_notifier.get();
    pipeline.noteReady = [notifier](const QString &meetingID, const std::optional<QString> &title) {
        notifier->noteReady(meetingID, title);
    };
    pipeline.store = &MeetingStore::shared();
    pipeline.profile = m_profile.get();
    pipeline.engine = m_choice.get();
    // A function rather than a value: each call reads the AI settings as they are then, not as
    // they were at launch.
    pipeline.settings = [] { return NoteWriter::Settings::from(AIManager::shared()); };
    m_pipeline = std::make_unique<PostRecordingPipeline>(std::move(pipeline));
    // The pipeline needs the model to be built and the model needs the pipeline to run, so this
    // setter closes the circle once both exist.
    m_model->setPipeline(m_pipeline.get());

    m_microphone = std::make_unique<MicrophoneUsePulse>();
    // Built at the very end, when the model it refers to already has its pipeline.
    m_autoRecorder = std::make_unique<MicAutoRecorder>(*m_model, *m_microphone);
}

CompositionRoot::~CompositionRoot()
{
    m_libraryWatcher.reset();
    // The watcher and the controller go before what they use; nothing shared points at them after.
    m_autoRecorder.reset();
    // The pipeline is destroyed before the model, so the model must let go of it while both are
    // still alive.
    m_model->setPipeline(nullptr);
    RecorderModel::setShared(nullptr);
    m_actions->setRecorder(nullptr);
    m_preCallEvents->setRecorder(nullptr);
    Notifier::setShared(nullptr);
    CalendarStore::setShared(nullptr);
    Notices::setShared(nullptr);
}
