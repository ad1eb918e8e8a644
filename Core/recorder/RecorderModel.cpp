/*
 * Holds the recording session's state and tells its listeners about changes. Setters compare,
 * store, then emit. Calls from the capture's threads pass through a lock-guarded relay, which
 * queues trouble reports to the controller's thread and hands microphone buffers straight to the
 * live recogniser. While a session runs, two self-renewing timers sample the level and check when
 * audio last arrived; a flag shared with the trouble handler keeps the timer from raising a second
 * alarm. Note requests are tracked per meeting and count as busy, but do not block a recording.
 */
#include "Core/recorder/RecorderModel.h"

#include "Core/ai/AppLanguage.h"
#include "Core/ai/TranscriptionLanguage.h"
#include "Core/audio/speech/LiveTranscriber.h"
#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderNotifier.h"

#include <QPointer>

#include <algorithm>
#include <mutex>

// Carries calls from the capture's threads to the controller, and nowhere once it is gone.
struct RecorderRelay {
    // Guards both pointers below and stays held while they are used, so whoever clears one under
    // the lock knows that no call through it is still running.
    std::mutex lock;
    RecorderModel *target = nullptr;
    LiveTranscriber *live = nullptr; // receives the microphone buffers while set

    // Queued even when called on the controller's own thread. The controller is also the context
    // object, so Qt drops work still waiting in the queue when the controller is destroyed, and
    // the raw pointer in the lambda is not used after that.
    template <typename Work> void post(Work work)
    {
        const std::lock_guard guard(lock);
        if (target)
            QMetaObject::invokeMethod(
                target,
                [t = target, work = std::move(work)] { work(t); },
                Qt::QueuedConnection);
    }
    // Runs on the capture's thread and appends under the lock, so a slow append holds up the
    // thread that wants to change or clear the recogniser.
    void micBuffer(const PcmBuffer &buffer)
    {
        const std::lock_guard guard(lock);
        if (live)
            live->append(buffer);
    }
};

namespace {

// Not owned: whoever installs the model keeps it alive, and its destructor clears this pointer.
RecorderModel *s_shared = nullptr;

} // namespace

// A missing clock or timer source falls back to the process-wide one. Both are kept as references,
// so an injected one must outlive the model.
RecorderModel::RecorderModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_clock(services.clock ? *services.clock : Clock::shared())
    , m_timers(services.timers ? *services.timers : TimerSource::system())
    , m_relay(std::make_shared<RecorderRelay>())
{
    // Checked in debug builds only; the code below uses these services without testing them again.
    Q_ASSERT(m_services.defaults && m_services.recorder && m_services.notifier && m_services.speech);
    // The translated text is stored, so a later change of language does not alter a status already
    // set.
    m_status = readyText();
    m_liveTranscription = readOption("liveTranscription", false);
    m_distinguishSpeakers = readOption("distinguishSpeakers", true);
    // Comes from the services, not from the stored options, and its setter writes nothing to the
    // defaults either.
    m_apiKeyConfigured = m_services.apiKeyConfigured;
    m_autoRecordEnabled = readOption("autoRecord", true);
    m_deleteAudioAfter = readOption("deleteAudioAfter", false);
    m_askBeforeRecording = readOption("askBeforeRecording", false);
    m_preCallReminder = readOption("preCallReminder", true);
    m_openNoteAfterCall = readOption("openNoteAfterCall", true);

    // Set before the callbacks are installed, so the first report already finds its target. The
    // callbacks share ownership of the relay and may outlive this object.
    m_relay->target = this;
    m_services.recorder->setOnTrouble([relay = m_relay](const QString &message, AudioRecorder::Trouble trouble) {
        relay->post([message, trouble](RecorderModel *model) { model->handleTrouble(message, trouble); });
    });
    // Installed once, before any session: the capture calls it on its microphone queue, where
    // replacing it mid-session would race. Whether a recogniser gets the buffers is the relay's.
    m_services.recorder->setOnMicBuffer([relay = m_relay](const PcmBuffer &buffer) { relay->micBuffer(buffer); });
    // The signal is emitted and received on the same object, so on its own thread stop() begins
    // inside the emit. The returned task is dropped, as nobody here waits for its end.
    connect(this, &RecorderModel::stopRequested, this, [this] { (void)stop(); });
}

RecorderModel::~RecorderModel()
{
    // The capture's start or stop may still run on its thread: it uses the recorder we were given.
    m_captureWork.waitForFinished();
    {
        // Waits for a post or an append in progress; afterwards late callbacks find null and do
        // nothing.
        const std::lock_guard guard(m_relay->lock);
        m_relay->target = nullptr;
        m_relay->live = nullptr;
    }
    // Another model may have been installed since, and that one must stay.
    if (s_shared == this)
        s_shared = nullptr;
}

// Null until a model is installed and again once the installed one is destroyed.
RecorderModel *RecorderModel::shared()
{
    return s_shared;
}

void RecorderModel::setShared(RecorderModel *model)
{
    s_shared = model;
}

// The field is written before the signal goes out, so a slot that reads the property sees the new
// value. An equal value emits nothing, which also ends loops between bound properties.
template <typename T> void RecorderModel::assign(T &field, const T &value, void (RecorderModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

bool RecorderModel::readOption(const char *key, bool fallback) const
{
    // Only a stored boolean counts; anything else reads as the default.
    const QVariant stored = m_services.defaults->value(QString::fromLatin1(key));
    // A stored text "true" is not a boolean: with a fallback of false it reads as false.
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : fallback;
}

// The same scale as the recorder's data and sound times, so the session tick can subtract them
// directly.
double RecorderModel::referenceNow() const
{
    return Dates::toReferenceSeconds(m_clock.now());
}

// Busy is derived from several flags, so it is compared before and after the write. If a live
// session is still on, ending the recording emits isRecordingChanged but not busyChanged.
void RecorderModel::setIsRecording(bool value)
{
    const bool busy = isBusy();
    assign(m_isRecording, value, &RecorderModel::isRecordingChanged);
    if (isBusy() != busy)
        Q_EMIT busyChanged();
}

void RecorderModel::setIsTranscribing(bool value)
{
    const bool busy = isBusy();
    assign(m_isTranscribing, value, &RecorderModel::isTranscribingChanged);
    if (isBusy() != busy)
        Q_EMIT busyChanged();
}

// The flag is one of two sources of the published value; the other is the table of note requests.
// Setting it while a request runs changes nothing visible, so no signal goes out.
void RecorderModel::setIsGeneratingNotes(bool value)
{
    const bool busy = isBusy();
    const bool generating = isGeneratingNotes();
    m_isGeneratingNotes = value;
    if (isGeneratingNotes() != generating)
        Q_EMIT isGeneratingNotesChanged();
    if (isBusy() != busy)
        Q_EMIT busyChanged();
}

QStringList RecorderModel::generatingMeetingIDs() const
{
    QStringList ids = m_noteRequests.keys();
    // A hash gives its keys in no fixed order; sorting keeps the list stable for views.
    ids.sort();
    return ids;
}

bool RecorderModel::isGeneratingNotesFor(const QString &meetingID) const
{
    return m_noteRequests.contains(meetingID);
}

// The table keeps one copy of the handle so that cancelNotes can reach the request, and the caller
// gets the other. Each successful call needs a matching endNotes, or the meeting stays marked as
// generating and refuses further requests.
std::optional<AIService::StopHandle> RecorderModel::beginNotes(const QString &meetingID)
{
    if (m_noteRequests.contains(meetingID))
        return std::nullopt;
    const bool busy = isBusy();
    AIService::StopHandle handle = AIService::makeStop();
    m_noteRequests.insert(meetingID, handle);
    // A new attempt clears the meeting's earlier failure, so the old message does not stand beside
    // a running request.
    setNoteFailure(meetingID, std::nullopt);
    // Also when another meeting's note runs: the list of meetings changed.
    Q_EMIT isGeneratingNotesChanged();
    if (isBusy() != busy)
        Q_EMIT busyChanged();
    return handle;
}

// Ending a meeting that has no request emits nothing, so a repeated call does no harm.
void RecorderModel::endNotes(const QString &meetingID)
{
    const bool busy = isBusy();
    if (m_noteRequests.remove(meetingID) == 0)
        return;
    Q_EMIT isGeneratingNotesChanged();
    if (isBusy() != busy)
        Q_EMIT busyChanged();
}

// Only signals the stop. The entry stays until endNotes removes it, so until then the meeting
// still counts as generating and beginNotes still refuses it.
bool RecorderModel::cancelNotes(const QString &meetingID)
{
    const auto found = m_noteRequests.constFind(meetingID);
    if (found == m_noteRequests.constEnd())
        return false;
    AIService::stop(*found);
    return true;
}

std::optional<RecorderModel::NoteFailure> RecorderModel::noteFailure(const QString &meetingID) const
{
    const auto found = m_noteFailures.constFind(meetingID);
    return found == m_noteFailures.constEnd() ? std::nullopt : std::optional(*found);
}

// The signal names no meeting, so listeners must read the failure again for the one they show.
// Clearing a failure that is not there compares equal and emits nothing.
void RecorderModel::setNoteFailure(const QString &meetingID, const std::optional<NoteFailure> &failure)
{
    if (noteFailure(meetingID) == failure)
        return;
    if (failure)
        m_noteFailures.insert(meetingID, *failure);
    else
        m_noteFailures.remove(meetingID);
    Q_EMIT noteFailuresChanged();
}

void RecorderModel::setAskHowItsGoing(bool value)
{
    assign(m_askHowItsGoing, value, &RecorderModel::askHowItsGoingChanged);
}

void RecorderModel::setIsLiveSession(bool value)
{
    const bool busy = isBusy();
    assign(m_isLiveSession, value, &RecorderModel::isLiveSessionChanged);
    if (isBusy() != busy)
        Q_EMIT busyChanged();
}

void RecorderModel::setMicActive(bool value)
{
    assign(m_micActive, value, &RecorderModel::micActiveChanged);
}

void RecorderModel::setSystemActive(bool value)
{
    assign(m_systemActive, value, &RecorderModel::systemActiveChanged);
}

void RecorderModel::setInPersonSession(bool value)
{
    assign(m_inPersonSession, value, &RecorderModel::inPersonSessionChanged);
}

void RecorderModel::setMicOnlySession(bool value)
{
    assign(m_micOnlySession, value, &RecorderModel::micOnlySessionChanged);
}

void RecorderModel::setRecordingWarning(const QString &value)
{
    assign(m_recordingWarning, value, &RecorderModel::recordingWarningChanged);
}

void RecorderModel::setImportError(const QString &value)
{
    assign(m_importError, value, &RecorderModel::importErrorChanged);
}

void RecorderModel::setRecoverError(const QString &value)
{
    assign(m_recoverError, value, &RecorderModel::recoverErrorChanged);
}

void RecorderModel::setNoteError(const QString &value)
{
    assign(m_noteError, value, &RecorderModel::noteErrorChanged);
}

void RecorderModel::setLastFinalizedID(const QString &value)
{
    assign(m_lastFinalizedID, value, &RecorderModel::lastFinalizedIDChanged);
    // Emitted after the property is updated, and outside the comparison, so finalising the same
    // meeting twice is announced twice.
    Q_EMIT sessionFinalized(value);
}

void RecorderModel::setStatus(const QString &value)
{
    assign(m_status, value, &RecorderModel::statusChanged);
}

void RecorderModel::setTranscribeFailure(const std::optional<TranscribeFailure> &value)
{
    assign(m_transcribeFailure, value, &RecorderModel::transcribeFailureChanged);
}

void RecorderModel::setLastOutput(const QString &value)
{
    assign(m_lastOutput, value, &RecorderModel::lastOutputChanged);
}

void RecorderModel::setTranscript(const QString &value)
{
    assign(m_transcript, value, &RecorderModel::transcriptChanged);
}

void RecorderModel::setNotes(const QString &value)
{
    assign(m_notes, value, &RecorderModel::notesChanged);
}

void RecorderModel::setLiveNotes(const QString &value)
{
    // Tested here as well as in assign, because an unchanged text must not schedule another save.
    if (value == m_liveNotes)
        return;
    assign(m_liveNotes, value, &RecorderModel::liveNotesChanged);
    scheduleNotesSave();
}

void RecorderModel::setLiveTranscript(const QString &value)
{
    assign(m_liveTranscript, value, &RecorderModel::liveTranscriptChanged);
}

void RecorderModel::setLiveTranscription(bool value)
{
    // Stored before the signal, so a slot that reads the defaults finds the new choice. The write
    // happens even when the value is unchanged; the other option setters follow the same order.
    m_services.defaults->set(QStringLiteral("liveTranscription"), value);
    assign(m_liveTranscription, value, &RecorderModel::liveTranscriptionChanged);
}

void RecorderModel::setDistinguishSpeakers(bool value)
{
    m_services.defaults->set(QStringLiteral("distinguishSpeakers"), value);
    assign(m_distinguishSpeakers, value, &RecorderModel::distinguishSpeakersChanged);
}

void RecorderModel::setElapsed(double value)
{
    assign(m_elapsed, value, &RecorderModel::elapsedChanged);
}

void RecorderModel::setApiKeyConfigured(bool value)
{
    assign(m_apiKeyConfigured, value, &RecorderModel::apiKeyConfiguredChanged);
}

void RecorderModel::setAutoRecordEnabled(bool value)
{
    m_services.defaults->set(QStringLiteral("autoRecord"), value);
    assign(m_autoRecordEnabled, value, &RecorderModel::autoRecordEnabledChanged);
}

void RecorderModel::setDeleteAudioAfter(bool value)
{
    m_services.defaults->set(QStringLiteral("deleteAudioAfter"), value);
    assign(m_deleteAudioAfter, value, &RecorderModel::deleteAudioAfterChanged);
}

void RecorderModel::setAskBeforeRecording(bool value)
{
    m_services.defaults->set(QStringLiteral("askBeforeRecording"), value);
    assign(m_askBeforeRecording, value, &RecorderModel::askBeforeRecordingChanged);
}

void RecorderModel::setPreCallReminder(bool value)
{
    m_services.defaults->set(QStringLiteral("preCallReminder"), value);
    assign(m_preCallReminder, value, &RecorderModel::preCallReminderChanged);
    // Comes after the store and the field update, so the notifier can read the new choice from
    // either. It runs even when the value did not change.
    m_services.notifier->reschedulePreCall();
}

void RecorderModel::setOpenNoteAfterCall(bool value)
{
    m_services.defaults->set(QStringLiteral("openNoteAfterCall"), value);
    assign(m_openNoteAfterCall, value, &RecorderModel::openNoteAfterCallChanged);
}

void RecorderModel::setActiveMeetingID(const QString &value)
{
    assign(m_activeMeetingID, value, &RecorderModel::activeMeetingIDChanged);
}

void RecorderModel::setIsStarting(bool value)
{
    assign(m_isStarting, value, &RecorderModel::isStartingChanged);
}

void RecorderModel::setIsStopping(bool value)
{
    assign(m_isStopping, value, &RecorderModel::isStoppingChanged);
}

void RecorderModel::setIsPaused(bool value)
{
    assign(m_isPaused, value, &RecorderModel::isPausedChanged);
}

// The two sources may have delivered different amounts, and the longer one counts: 61.0 s of
// microphone and 58.5 s of system audio give 61.0. Nothing is returned while the start date is
// missing, even if the recording flag is set.
std::optional<double> RecorderModel::secondsSinceStart() const
{
    if (!m_isRecording || !m_startDate)
        return std::nullopt;
    return std::max(m_services.recorder->micSeconds(), m_services.recorder->systemSeconds());
}

bool RecorderModel::isBusy() const
{
    return captureBusy() || isGeneratingNotes();
}

// Connections end when either the model or `context` is destroyed. A change of recording or pause
// calls both functions, and a running recording calls pictureChanged about once a second through
// the elapsed time.
void RecorderModel::observe(QObject *context, std::function<void()> pictureChanged, std::function<void()> menuChanged)
{
    for (auto signal : {&RecorderModel::isRecordingChanged,
             &RecorderModel::isPausedChanged,
             &RecorderModel::isLiveSessionChanged,
             &RecorderModel::isTranscribingChanged,
             &RecorderModel::isGeneratingNotesChanged,
             &RecorderModel::elapsedChanged})
        connect(this, signal, context, pictureChanged);
    for (auto signal :
        {&RecorderModel::isRecordingChanged, &RecorderModel::isPausedChanged, &RecorderModel::autoRecordEnabledChanged})
        connect(this, signal, context, menuChanged);
}

bool RecorderModel::mayProceed(Operation operation) const
{
    // A note being written holds nothing up: it has its own request, cancelled from its page.
    const bool working = captureBusy();
    switch (operation) {
    case Operation::toggle:
        // Being busy does not matter here, since a toggle during a recording is meant to stop it.
        return !m_isStarting && !m_isStopping;
    case Operation::startRecording:
    case Operation::start:
        return !working && !m_isStarting && !m_isStopping;
    case Operation::autoBegin:
        return m_autoRecordEnabled && !working && !m_isStarting && !m_isStopping;
    // Starting and stopping are not tested here, unlike for autoBegin, so a detected call may pass
    // this check while an automatic start would not.
    case Operation::handleCallDetected:
        // The running excluded applications are the caller's test (AppExclusions).
        return m_autoRecordEnabled && !working;
    case Operation::endRecording:
    case Operation::autoEnd:
        return m_isRecording && !m_isStarting && !m_isStopping;
    case Operation::stop:
        // Unlike endRecording and autoEnd, this is allowed while the start is still under way, as
        // long as the recording flag is set.
        return m_isRecording && !m_isStopping;
    case Operation::pauseRecording:
        return m_isRecording && !m_isPaused;
    case Operation::resumeRecording:
        return m_isRecording && m_isPaused;
    case Operation::markMoment:
        return secondsSinceStart().has_value();
    }
    // Reached only by a value outside the enumeration; the cases above all return.
    return false;
}

// Takes the same route as the recorder's callback, so the handling runs later from the event loop
// and not inside the caller.
void RecorderModel::reportTrouble(const QString &message, AudioRecorder::Trouble trouble)
{
    m_relay->post([message, trouble](RecorderModel *model) { model->handleTrouble(message, trouble); });
}

void RecorderModel::handleTrouble(const QString &message, AudioRecorder::Trouble trouble)
{
    // The status line shows trouble at all times; the warning, the notification and the stop below
    // need a running session that is not already stopping.
    setStatus(QStringLiteral("⚠️ ") + message);
    if (!m_isRecording || m_isStopping)
        return;
    setRecordingWarning(message);
    m_services.notifier->notify(trouble == AudioRecorder::Trouble::fatal ? tr("Norvane · Registrazione interrotta")
                                                                         : tr("Norvane · L'audio si è fermato"),
        message);
    // Keeps the session tick from adding its own missing-audio alarm for the same trouble.
    m_audioAlarmFired = true;
    // Comes last because the stop may begin inside this emit, and by then the warning and the
    // alarm flag must be in place.
    if (trouble == AudioRecorder::Trouble::fatal)
        Q_EMIT stopRequested();
}

void RecorderModel::startSessionTimers()
{
    m_meter.start();
    scheduleMeter();
    scheduleSession();
}

void RecorderModel::stopSessionTimers()
{
    // Dropping the pending objects is what ends the timers, since each one arms its successor.
    m_meterTimer.reset();
    m_sessionTimer.reset();
    m_meter.stop();
}

void RecorderModel::scheduleMeter()
{
    m_meterTimer = m_timers.after(meterInterval, this, [this] {
        // The next shot is armed before the tick. If the tick leads to a stop, the stop cancels
        // the new shot; armed afterwards, it would revive the timer.
        scheduleMeter();
        meterTick();
    });
}

void RecorderModel::scheduleSession()
{
    m_sessionTimer = m_timers.after(sessionInterval, this, [this] {
        // Each interval counts from the previous callback, so ticks drift a little. Elapsed time
        // is unaffected, because it is read from the recorder and not counted in ticks.
        scheduleSession();
        sessionTick();
    });
}

void RecorderModel::meterTick()
{
    // Pause is not tested, so the meter goes on sampling during one.
    if (!m_isRecording)
        return;
    m_meter.append(m_services.recorder->audioLevel());
}

void RecorderModel::sessionTick()
{
    if (!m_startDate)
        return;
    if (const std::optional<double> seconds = secondsSinceStart())
        setElapsed(*seconds);

    // Read once, so all the comparisons below refer to the same instant.
    const double now = referenceNow();
    const double micTime = m_services.recorder->micDataTime();
    const double systemTime = m_services.recorder->systemDataTime();
    // A source counts as heard when it brought sound lately: the capture delivers silence too.
    const double micSound = m_services.recorder->micSoundTime();
    const double systemSound = m_services.recorder->systemSoundTime();
    // Zero means no sound yet. With the 2.5 s window, sound at 100.0 still counts as active at
    // 102.0 and no longer at 102.5.
    setMicActive(micSound > 0 && now - micSound < activityWindow);
    setSystemActive(systemSound > 0 && now - systemSound < activityWindow);

    // One alarm until the flag is reset. The elapsed time and the activity lights above keep
    // updating regardless.
    if (m_audioAlarmFired)
        return;
    const double sinceStart = now - Dates::toReferenceSeconds(*m_startDate);
    // Needs both sources to have delivered nothing for more than 8 s. The time since the start
    // includes pauses: paused at 3 s and resumed at 20 s without data, the alarm comes at the next
    // tick.
    if (!m_isPaused && micTime <= 0 && systemTime <= 0 && sinceStart > noAudioDelay) {
        m_audioAlarmFired = true;
        setRecordingWarning(noAudioWarning());
        m_services.notifier->notify(tr("Norvane · Nessun audio rilevato"),
            tr("Non sto ricevendo audio. Controlla il microfono e il server audio."));
        return;
    }
    if (m_isPaused)
        return;
    // The newer of the two times counts, so one source that still delivers holds the alarm back.
    const double last = std::max(micTime, systemTime);
    // Keeps a pause from looking like lost audio. With the last data at 100, a resume at 130 and
    // now at 135, the 35 s gap exceeds 12 but the 5 s since the resume do not; at 143 both do, and
    // the alarm fires. Without a resume time this is 0 and the alarm stays off.
    const double sinceResume = m_lastResume ? now - Dates::toReferenceSeconds(*m_lastResume) : 0;
    if (last > 0 && now - last > audioStoppedDelay && sinceResume > audioStoppedDelay) {
        m_audioAlarmFired = true;
        setRecordingWarning(audioStoppedWarning());
        m_services.notifier->notify(tr("Norvane · L'audio si è fermato"),
            tr("Non arriva più audio. Controlla il microfono."));
    }
}

bool RecorderModel::liveTranscriptionAvailable() const
{
    // The transcription language decides; if it has no speech locale, the app language does:
    // English gives en-US, everything else it-IT. startLiveTranscription makes the same choice,
    // and the two must stay in step.
    const QString locale
        = TranscriptionLanguages::speechLocale(TranscriptionLanguages::current())
              .value_or(AppLanguages::resolvedCode(AppLanguages::current()) == u"en" ? QStringLiteral("en-US")
                                                                                     : QStringLiteral("it-IT"));
    return m_services.speech && m_services.speech->recognizer(locale) != nullptr;
}

QCoro::Task<> RecorderModel::startLiveTranscription()
{
    if (!m_liveTranscription)
        co_return;
    // The model may be destroyed while the permission is awaited, and the resumed coroutine needs
    // a way to notice.
    const QPointer<RecorderModel> self(this);
    const bool granted = co_await LiveTranscriber::authorize(*m_services.speech);
    // `self` must be tested first, because m_isRecording is a member of the object that may be
    // gone. The recording may also have ended during the wait.
    if (!self || !granted || !m_isRecording)
        co_return;
    // Chosen after the wait, so a language changed in the meantime is respected.
    QString locale
        = TranscriptionLanguages::speechLocale(TranscriptionLanguages::current())
              .value_or(AppLanguages::resolvedCode(AppLanguages::current()) == u"en" ? QStringLiteral("en-US")
                                                                                     : QStringLiteral("it-IT"));
    auto live = std::make_unique<LiveTranscriber>(*m_services.speech, locale, m_services.timers);
    // Leaves before anything is replaced: an earlier transcriber keeps running and the new one is
    // simply destroyed.
    if (!live->hasRecognizer())
        co_return;
    connect(live.get(), &LiveTranscriber::textChanged, this, [this](const QString &text) { setLiveTranscript(text); });
    connect(live.get(), &LiveTranscriber::unavailable, this, [this](bool) {
        // The notice is shown only while no text has been recognised, so it does not overwrite
        // words already on screen.
        if (m_isRecording && m_liveTranscript.isEmpty())
            setLiveTranscript(dictationNotice());
    });
    // Retires an earlier transcriber. It must come before the relay is set, as it clears that
    // pointer and releases the owned one.
    stopLiveTranscription();
    {
        const std::lock_guard guard(m_relay->lock);
        // Buffers can arrive from here on, even before start() below. Moving the unique_ptr
        // afterwards leaves the object's address unchanged.
        m_relay->live = live.get();
    }
    m_liveTranscriber = std::move(live);
    m_liveTranscriber->start();
}

// The relay is cleared first, so no buffer is appended once stop() is called. Without a
// transcriber, nothing else happens.
void RecorderModel::stopLiveTranscription()
{
    {
        const std::lock_guard guard(m_relay->lock);
        m_relay->live = nullptr;
    }
    if (m_liveTranscriber)
        m_liveTranscriber->stop();
    // Its stop is queued on it: it goes once that has run.
    if (LiveTranscriber *live = m_liveTranscriber.release())
        live->deleteLater();
}

QString RecorderModel::readyText()
{
    // The Italian source text is the key for translations, here and in the texts below: rewording
    // it loses the existing translation until that is updated too.
    return tr("Pronto. Premi «Nuova registrazione» (o Ctrl+N) per registrare la prossima call.");
}

QString RecorderModel::noAudioWarning()
{
    // The longer text for the app's own warning; the session tick sends a shorter one as the
    // notification.
    return tr("Nessun audio rilevato. Controlla che il microfono non sia disattivato o scollegato e che il server "
              "audio (PulseAudio o PipeWire) sia avviato.");
}

QString RecorderModel::audioStoppedWarning()
{
    return tr("L'audio si è fermato: non arriva più niente dal microfono. Controlla che sia ancora collegato.");
}

QString RecorderModel::dictationNotice()
{
    // Shown in place of the live transcript. Once set, it makes that text non-empty, so a repeated
    // report leaves it alone, while newly recognised text replaces it.
    return tr("La trascrizione in tempo reale si è fermata: il riconoscimento vocale del sistema non è attivo (resta "
              "comunque sul computer, non lo lascia). La trascrizione finale viene comunque generata a fine "
              "registrazione.");
}
