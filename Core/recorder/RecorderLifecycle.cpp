// The recording lifecycle of RecorderModel: start into the right meeting, pause, resume, mark
// moments, stop and hand the mix to the pipeline, then finalise and reset.

#include "Core/recorder/RecorderModel.h"

#include "Core/base/Clock.h"
#include "Core/base/Dates.h"
#include "Core/base/FileIO.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/MomentsStore.h"
#include "Core/files/NoteHistory.h"
#include "Core/files/PersonalNotes.h"
#include "Core/recorder/AppExclusions.h"
#include "Core/recorder/PostRecordingPipeline.h"
#include "Core/recorder/RecorderCalendar.h"
#include "Core/recorder/RecorderNotifier.h"
#include "Core/recorder/RecorderShell.h"
#include "Core/recorder/TranscriptionFailure.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/RecordingGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

namespace {

// Carries one recording from the request to the finished meeting. start() picks the target, opens
// the capture on a pool thread, then starts live transcription and the session timers; stop()
// closes the capture, saves notes and moments in the session folder and waits for the
// transcription. The entry points ask mayProceed() and launch these coroutines without waiting for
// them. The pending event and meeting chosen at the start are needed until the end of the stop, so
// resetSession() comes after their last use. Quitting goes through the same stop(), with
// m_quitting leaving the transcription for later.
QString personalNotesFile(const QString &folder)
{
    return folder + QStringLiteral("/mynotes.md");
}

// Text made only of spaces and line breaks counts as empty, so notes like that are never written
// to disk.
bool isBlank(const QString &text)
{
    return TextKit::trimWhitespaceAndNewlines(text).isEmpty();
}

} // namespace

// The store handed in with the services wins; the shared one is used only when none was given.
MeetingStore &RecorderModel::store() const
{
    return m_services.store ? *m_services.store : MeetingStore::shared();
}

double RecorderModel::lastSoundTime() const
{
    return m_services.recorder->lastSoundTime();
}

// ---- Entry points

void RecorderModel::toggle()
{
    // start() and stop() ask again under their own operation, so a toggle needs both answers to be
    // yes.
    if (!mayProceed(Operation::toggle))
        return;
    if (m_isRecording)
        (void)stop();
    else
        (void)start();
}

void RecorderModel::startRecording(const std::optional<Meeting> &meeting)
{
    if (!mayProceed(Operation::startRecording))
        return;
    // Assigned even when empty, which clears a target left over from a start that failed. toggle()
    // and autoBegin() do not touch it, so they record into that earlier target.
    m_pendingMeeting = meeting;
    (void)start();
}

// An ID the store doesn't list is not an error: the recording starts without a target, and
// chooseTarget() may still find one through the current calendar event.
void RecorderModel::startRecordingInto(const QString &meetingID)
{
    std::optional<Meeting> meeting;
    for (const Meeting &candidate : store().meetings()) {
        if (candidate.id == meetingID) {
            meeting = candidate;
            break;
        }
    }
    startRecording(meeting);
}

void RecorderModel::autoBegin()
{
    if (!mayProceed(Operation::autoBegin))
        return;
    (void)start();
}

void RecorderModel::handleCallDetected()
{
    if (!mayProceed(Operation::handleCallDetected))
        return;
    // A running excluded app silences both the question and the automatic start. Without a list of
    // running apps no exclusion applies.
    if (m_services.runningApps && AppExclusions::isAnyRunning(*m_services.defaults, *m_services.runningApps))
        return;
    if (m_askBeforeRecording)
        m_services.notifier->askToRecord(); // its record answer calls autoBegin()
    else
        autoBegin();
}

void RecorderModel::endRecording()
{
    if (!mayProceed(Operation::endRecording))
        return;
    (void)stop();
}

void RecorderModel::autoEnd()
{
    endRecording();
}

void RecorderModel::pauseRecording()
{
    if (!mayProceed(Operation::pauseRecording))
        return;
    setIsPaused(true);
    m_services.recorder->setPaused(true);
    setStatus(pausedText());
    m_services.notifier->recordingPaused();
}

void RecorderModel::resumeRecording()
{
    if (!mayProceed(Operation::resumeRecording))
        return;
    setIsPaused(false);
    // start() sets this to the start date, so it marks where the current unpaused stretch began.
    m_lastResume = m_clock.now();
    m_services.recorder->setPaused(false);
    setStatus(recordingText(m_micOnlySession));
    m_services.notifier->recordingStarted();
}

bool RecorderModel::markMoment()
{
    const std::optional<double> t = secondsSinceStart();
    if (!t)
        return false;
    // Marks closer than 5 seconds to the last stored one are not stored again. With one at 12.0,
    // presses at 15.0 and 16.9 add nothing and 17.0 does, since the distance is taken from the
    // stored mark and not from the last press. The signal and the true result follow each press
    // all the same.
    if (m_moments.isEmpty() || *t - m_moments.last().at >= 5)
        m_moments.append(Moment{*t});
    Q_EMIT momentMarked(*t);
    return true;
}

// Without a pipeline this returns at once, and callers go on as after a finished transcription.
// The result has to be read from the pipeline or the folder.
QCoro::Task<> RecorderModel::transcribe(QString url)
{
    if (!m_pipeline)
        co_return;
    QCoro::Task<> run = m_pipeline->transcribe(std::move(url));
    co_await run;
}

// ---- Start

void RecorderModel::chooseTarget()
{
    // Settles m_pendingMeeting before the capture opens. A target given by the caller is kept
    // unless its folder already holds a recording; with no target, a free meeting of the current
    // event is taken. It may stay empty, and the recorder then gets no target folder.
    MeetingStore &meetings = store();
    if (m_pendingMeeting && RecordingGuard::holdsRecording(m_pendingMeeting->folder)) {
        // Never a second recording in one meeting: another meeting of its event, or a new draft.
        const Meeting old = *m_pendingMeeting;
        std::optional<CalEvent> event;
        // A meeting without an event has no key, so the calendar is not searched and the old title
        // is used again.
        const std::optional<QString> key = MeetingStore::eventKey(old.eventId);
        if (key && m_services.calendar) {
            const QList<CalEvent> events = m_services.calendar->events();
            for (const CalEvent &candidate : events) {
                // Both IDs go through eventKey() before they are compared, so they match by key
                // and not by their raw text. Events with an empty ID are left out.
                if (!candidate.id.isEmpty() && MeetingStore::eventKey(candidate.id) == key) {
                    event = candidate;
                    break;
                }
            }
        }
        const QString title = event ? event->title : old.title;
        const std::expected<Meeting, StoreError> target
            = meetings.draftForRecording(title, old.eventId, old.meetingURL);
        if (target) {
            Log::line(Log::Area::rec,
                QStringLiteral("la nota %1 ha già una registrazione: registro in %2").arg(old.id, target->id));
            m_pendingMeeting = *target;
            if (m_services.shell)
                m_services.shell->openMeeting(target->id);
        } else {
            // The store said why; the capture then makes a folder of its own.
            Log::line(Log::Area::rec,
                QStringLiteral("la nota %1 ha già una registrazione: registro in una nuova").arg(old.id));
            m_pendingMeeting.reset();
        }
    }
    // Also reached after the reset above: when no new draft could be made, a free meeting of the
    // current event can still become the target.
    if (!m_pendingMeeting && m_pendingEvent) {
        const QList<Meeting> ofEvent = meetings.meetings(m_pendingEvent->id);
        QStringList folders;
        for (const Meeting &meeting : ofEvent)
            folders.append(meeting.folder);
        // firstFree() works on folders alone, so the meeting is found again by its path. With no
        // free folder the target stays empty.
        if (const std::optional<QString> free = RecordingGuard::firstFree(folders)) {
            for (const Meeting &meeting : ofEvent) {
                if (meeting.folder == *free) {
                    m_pendingMeeting = meeting;
                    break;
                }
            }
        }
    }
}

QCoro::Task<> RecorderModel::start()
{
    if (!mayProceed(Operation::start))
        co_return;
    const QPointer<RecorderModel> self(this);
    // Has to be lowered on the failed path as well as at the end: finishForQuit() waits for this
    // flag to change when the application quits during a start.
    setIsStarting(true);
    setStatus(startingText());
    setTranscript({});
    setLiveTranscript({});
    setNotes({});
    setLastOutput({});
    setRecordingWarning({});
    setMicActive(false);
    setSystemActive(false);
    setIsLiveSession(true);

    // Read before chooseTarget(), which falls back on this event when no meeting was asked for.
    m_pendingEvent = m_services.calendar ? m_services.calendar->currentEvent(m_clock.now()) : std::nullopt;
    chooseTarget();
    // The recorder must know its folder before its start() runs below; nullopt means there is no
    // meeting to record into.
    m_services.recorder->setTargetDir(
        m_pendingMeeting ? std::optional<QString>(m_pendingMeeting->folder) : std::nullopt);
    setActiveMeetingID(m_pendingMeeting ? m_pendingMeeting->id : QString());

    // A target tied to an event is judged by its own link: none or an empty one means in person.
    // In other cases the current calendar event decides, and with no event the session is not in
    // person.
    bool inPerson = false;
    if (m_pendingMeeting && m_pendingMeeting->eventId)
        inPerson = !m_pendingMeeting->meetingURL || m_pendingMeeting->meetingURL->isEmpty();
    else
        inPerson = m_pendingEvent && m_pendingEvent->isInPerson();
    setInPersonSession(inPerson);

    // Remembers the notes as they were found, so that savePersonalNotes() can later tell an
    // outside edit from text this session read or wrote.
    m_notesOnDisk.reset();
    QString notes;
    if (m_pendingMeeting) {
        m_notesOnDisk = FileIO::textOrNone(personalNotesFile(m_pendingMeeting->folder));
        notes = m_notesOnDisk.value_or(QString());
    }
    setLiveNotes(notes);

    m_services.notifier->recordingStarted();

    // An in-person meeting has no use for system audio, so a missing grant matters only for calls.
    // Both cases record the microphone alone, but only the missing grant leads to a warning.
    const bool permissionMissing = !inPerson && !m_services.screenCaptureGranted;
    setMicOnlySession(inPerson || permissionMissing);

    // The lambda captures plain copies instead of `this`, so the worker thread never touches the
    // model, which may be destroyed meanwhile.
    AudioRecorder *recorder = m_services.recorder;
    const bool micOnly = m_micOnlySession;
    QFuture<std::expected<void, AudioError>> starting
        = QtConcurrent::run([recorder, micOnly] { return recorder->start(micOnly); });
    m_captureWork = QFuture<void>(starting);
    const std::expected<void, AudioError> started = co_await starting;
    if (!self)
        co_return;

    if (!started) {
        // Takes back the recordingStarted() sent before the capture was opened.
        m_services.notifier->recordingStopped();
        setIsRecording(false);
        setIsLiveSession(false);
        setStatus(QStringLiteral("❌ ") + startFailedText() + QStringLiteral(" (") + started.error().localizedDescription
            + u')');
        // No permission stands in the way here: there is no settings pane to offer, only what to check.
        if (RecorderShell *shell = m_services.shell)
            shell->warn(tr("Registrazione non avviata"), startFailedText(), {tr("Chiudi")}, [](int) {});
        // The target stays, so the next start records into the same meeting.
        setIsStarting(false);
        co_return;
    }

    // The clock starts only after the capture has opened, so the time spent connecting is not
    // counted as recorded.
    m_startDate = m_clock.now();
    m_lastResume = m_startDate;
    m_audioAlarmFired = false;
    m_moments.clear();
    setIsPaused(false);
    setIsRecording(true);
    setStatus(recordingText(m_micOnlySession));
    if (permissionMissing)
        setRecordingWarning(screenPermissionWarning());
    QCoro::Task<> live = startLiveTranscription();
    co_await live;
    if (!self)
        co_return;
    // A stop may have come in while live transcription was starting. It has already stopped the
    // timers, and starting them now would leave them running after the session.
    if (m_isRecording && !m_isStopping)
        startSessionTimers();
    setIsStarting(false);
}

// ---- Stop

void RecorderModel::scheduleEndedNotice()
{
    // The notice waits 1.5 seconds and hangs on this handle. stop() drops the handle once
    // transcription is over, so a transcription done within that time shows no notice at all.
    m_endedNotice = m_timers.after(std::chrono::milliseconds(1500), this, [this] {
        m_services.notifier->recordingEnded();
        // Dropped on a later turn: this call runs inside the handle's own timer.
        QMetaObject::invokeMethod(
            this,
            [this] { m_endedNotice.reset(); },
            Qt::QueuedConnection);
    });
}

void RecorderModel::scheduleNotesSave()
{
    if (!m_isRecording || m_isStopping) {
        m_notesSave.reset();
        return;
    }
    // Each call replaces the handle and with it the earlier timer, so a row of quick changes ends
    // in one save, notesSaveDelay after the last of them.
    m_notesSave = m_timers.after(notesSaveDelay, this, [this] {
        // The handle goes when this call ends, not under it.
        const std::unique_ptr<TimerSource::Pending> done = std::move(m_notesSave);
        autosaveNotes();
    });
}

void RecorderModel::autosaveNotes()
{
    // Stop writes the notes itself, once the capture has let go of the folder.
    if (!m_isRecording || m_isStopping)
        return;
    const std::optional<QString> folder = m_services.recorder->sessionDir();
    // An empty m_notesOnDisk differs from any text, so the first notes of a new meeting are
    // written. Unchanged text is skipped, which avoids a needless version.
    if (!folder || isBlank(m_liveNotes) || m_notesOnDisk == m_liveNotes)
        return;
    // A version of what was there before, as for any edit of the notes.
    if (PersonalNotes::save(m_liveNotes, *folder, QFileInfo(*folder).fileName()))
        m_notesOnDisk = m_liveNotes;
}

void RecorderModel::savePersonalNotes(const QString &folder)
{
    // The final write below replaces any autosave still waiting.
    m_notesSave.reset();
    if (isBlank(m_liveNotes))
        return;
    const QString file = personalNotesFile(folder);
    // Someone else wrote the file while we recorded (the editor, sync): keep that text first.
    const std::optional<QString> onDisk = FileIO::textOrNone(file);
    // A snapshot is taken only when the file holds text this session neither read nor wrote and is
    // not about to write. Loaded "A", changed elsewhere to "B", live notes "C": "B" is kept as a
    // version, then "C" is written. If the live notes were "B" too, nothing would be lost and no
    // version is made.
    if (onDisk && onDisk != m_notesOnDisk && *onDisk != m_liveNotes)
        NoteHistory::snapshotBeforeWriting(file, QFileInfo(folder).fileName(), NoteHistory::Reason::edit, true);
    (void)FileIO::writeText(file, m_liveNotes);
}

QCoro::Task<> RecorderModel::stop()
{
    if (!mayProceed(Operation::stop))
        co_return;
    const QPointer<RecorderModel> self(this);
    // Raised before the first wait, so that autosaves leave the folder alone while the capture
    // closes.
    setIsStopping(true);
    setStatus(mixingText());
    stopLiveTranscription();
    stopSessionTimers();
    m_services.notifier->recordingStopped();

    AudioRecorder *recorder = m_services.recorder;
    // recorder->stop() also makes the mix, which takes time, so it runs on a pool thread. No path
    // in the result means there is no mix.
    QFuture<std::optional<QString>> stopping = QtConcurrent::run([recorder] { return recorder->stop(); });
    m_captureWork = QFuture<void>(stopping);
    const std::optional<QString> mix = co_await stopping;
    if (!self)
        co_return;

    // "Sto trascrivendo la call…" only when a transcription follows.
    if (mix && !m_quitting)
        scheduleEndedNotice();
    setIsRecording(false);
    setIsPaused(false);
    setElapsed(0);
    // Set before the transcription starts, because finishForQuit() finds the meeting folder
    // through this path.
    setLastOutput(mix.value_or(QString()));

    std::optional<QString> folder;
    if (mix)
        folder = QFileInfo(*mix).absolutePath();
    else
        folder = recorder->sessionDir();
    // Must come before the branches below: endWithoutAudio() decides by what is in the folder
    // whether it can go.
    if (folder) {
        savePersonalNotes(*folder);
        MomentsStore::save(m_moments, *folder);
    }

    if (!mix) {
        // The causes are told apart in this order: no audio captured, no session folder, a mix
        // given up while quitting, a mix that failed. Quitting is only logged, since the tracks
        // stay for a later recovery; the failed mix also gets a notice.
        if (!recorder->capturedAudio()) {
            endWithoutAudio(folder);
        } else if (!folder) {
            setStatus(noAudioCapturedText());
        } else if (m_quitting) {
            Log::line(Log::Area::rec, QStringLiteral("il mix non è finito prima dell'uscita: le tracce restano"));
        } else {
            setStatus(QStringLiteral("⚠️ ") + notMixedText());
            m_services.notifier->notify(tr("Norvane · Audio non unito"), notMixedText());
        }
        resetSession();
        co_return;
    }

    setStatus(savedText());
    const QString meetingID = QFileInfo(*folder).fileName();
    // Read after the capture has closed, so a quit that begins during the mix still takes this
    // path.
    if (m_quitting) {
        leaveTranscriptionForLater(*folder);
        if (m_pendingEvent && !m_pendingMeeting)
            PostRecordingPipeline::writeEventMeta(*folder, *m_pendingEvent);
        resetSession();
        co_return;
    }
    // Opened before the transcription, so the page is there while the text is still being made.
    if (m_openNoteAfterCall && m_services.shell)
        m_services.shell->openMeeting(meetingID);
    QCoro::Task<> pipeline = transcribe(*mix);
    co_await pipeline;
    if (!self)
        co_return;
    // However the transcription ended, "Sto trascrivendo la call…" is no longer true: a notice
    // still waiting is not posted, one on the desktop goes.
    m_endedNotice.reset();
    m_services.notifier->transcriptionEnded();

    // Written only when no stored meeting was the target. It has to happen before resetSession(),
    // which forgets the event.
    if (m_pendingEvent && !m_pendingMeeting)
        PostRecordingPipeline::writeEventMeta(*folder, *m_pendingEvent);
    setLastFinalizedID(meetingID);
    resetSession();
}

void RecorderModel::leaveTranscriptionForLater(const QString &folder)
{
    // With a transcript in the folder nothing is left to do, and an interruption mark would be
    // wrong.
    if (FileIO::exists(folder + QStringLiteral("/transcript.txt")))
        return;
    if (TranscriptionFailure::write(folder, TranscriptionFailure::interrupted()))
        Log::line(Log::Area::rec,
            QStringLiteral("l'applicazione si chiude: la trascrizione di %1 resta da fare")
                .arg(QFileInfo(folder).fileName()));
}

QCoro::Task<> RecorderModel::finishForQuit(std::chrono::milliseconds grace)
{
    // Set before anything else, because a stop() already under way reads it as soon as its mix
    // returns.
    m_quitting = true;
    const QPointer<RecorderModel> self(this);
    // The quit must not outlast what the desktop gives it: past the grace the mix is given up.
    const std::unique_ptr<TimerSource::Pending> deadline = m_timers.after(grace, this, [this] {
        Log::line(Log::Area::rec, QStringLiteral("l'uscita non aspetta oltre il mix"));
        m_services.recorder->abandonMix();
    });
    // The state is judged afresh after each wait, since a start that ends may leave a recording
    // that must now be stopped. `self` is tested first because the model can go during a wait.
    while (self && quitWouldInterrupt()) {
        // stop() is past the mix and inside transcribe(), so the audio is already saved and
        // m_lastOutput points at it.
        if (m_isStopping && m_isTranscribing) {
            // The transcription of the recording just stopped ends with the application.
            leaveTranscriptionForLater(QFileInfo(m_lastOutput).absolutePath());
            co_return;
        }
        if (m_isRecording && !m_isStopping && !m_isStarting) {
            QCoro::Task<> stopping = stop();
            co_await stopping;
            continue;
        }
        // A start or a stop under way: its next step is waited for. A stop now transcribes
        // nothing, so its end is the end of the session.
        if (m_isStarting)
            co_await qCoro(this, &RecorderModel::isStartingChanged);
        else
            co_await qCoro(this, &RecorderModel::isStoppingChanged);
    }
}

// Relies on rmdir() refusing a folder that isn't empty, so stop() must have saved the notes and
// moments by now. With a target meeting the removal is not even tried.
void RecorderModel::endWithoutAudio(const std::optional<QString> &folder)
{
    // No track holds a frame: nothing to mix or transcribe, and no raw tracks for «Completa». A
    // folder the capture made for this session goes when nothing (notes, moments) went into it;
    // a meeting the user recorded into stays as it was.
    const bool kept = folder && (m_pendingMeeting || !QDir().rmdir(*folder));
    // A data time above 0 on either track shows that the audio server delivered something, so the
    // fault lies with writing to disk. With 0 on both, nothing came in, and the user is told to
    // check the server and the microphone.
    const bool arrived = m_services.recorder->micDataTime() > 0 || m_services.recorder->systemDataTime() > 0;
    QString text = arrived ? notWrittenText() : nothingArrivedText();
    if (kept)
        text += u' ' + notesKeptText();
    Log::line(Log::Area::rec,
        kept ? QStringLiteral("nessun audio registrato: la riunione resta con i suoi appunti")
             : QStringLiteral("nessun audio registrato: la cartella vuota della sessione è tolta"));
    setStatus(QStringLiteral("⚠️ ") + text);
    m_services.notifier->notify(tr("Norvane · Nessun audio registrato"), text);
}

void RecorderModel::resetSession()
{
    m_pendingEvent.reset();
    m_pendingMeeting.reset();
    m_notesOnDisk.reset();
    setActiveMeetingID({});
    setMicActive(false);
    setSystemActive(false);
    setInPersonSession(false);
    setMicOnlySession(false);
    setIsLiveSession(false);
    // Lowered last: finishForQuit() wakes on this change and then looks at the rest of the state,
    // which must be clear by then.
    setIsStopping(false);
}

// ---- Texts

QString RecorderModel::startingText()
{
    return tr("Avvio… collego il microfono e l'audio del sistema.");
}

// Follows the mode chosen at the start, not which tracks carry sound, so resuming shows the same
// text as before the pause.
QString RecorderModel::recordingText(bool micOnly)
{
    return micOnly ? tr("Registrazione in corso (solo microfono)")
                   : tr("Registrazione in corso (microfono + audio di sistema)");
}

QString RecorderModel::pausedText()
{
    return tr("In pausa — l'audio non viene registrato");
}

QString RecorderModel::mixingText()
{
    return tr("Elaborazione audio (mix → 16 kHz mono)…");
}

// Shown for calls only; an in-person session records the microphone alone by choice and gets no
// warning.
QString RecorderModel::screenPermissionWarning()
{
    return tr("Sto registrando solo il tuo microfono: il server audio non dà l'audio del sistema, dove arriva la voce "
              "dell'interlocutore. Avvia PulseAudio o PipeWire (con pipewire-pulse) e riavvia Norvane.");
}

// Used twice by start(): in the status with the error in brackets, and alone in the dialog.
QString RecorderModel::startFailedText()
{
    return tr("Avvio registrazione non riuscito. Controlla che il server audio (PulseAudio o PipeWire) sia avviato e "
              "che ci sia un microfono, poi riprova.");
}

// Carries its own warning sign, so the caller adds none, unlike the other failure texts here.
QString RecorderModel::noAudioCapturedText()
{
    return tr(
        "⚠️ Nessun audio catturato. Controlla che il server audio (PulseAudio o PipeWire) sia avviato e che il "
        "microfono non sia disattivato, poi riprova.");
}

QString RecorderModel::nothingArrivedText()
{
    return tr("Nessun audio registrato: dal server audio non è arrivato niente. Controlla che PulseAudio o "
              "PipeWire sia avviato e che il microfono non sia disattivato, poi riprova.");
}

QString RecorderModel::notWrittenText()
{
    return tr("Nessun audio registrato: la scrittura sul disco non è riuscita. Controlla lo spazio libero sul "
              "computer, poi riprova.");
}

// Appended after a space to either of the two texts above, so it must read as a sentence of its
// own.
QString RecorderModel::notesKeptText()
{
    return tr("Gli appunti e i momenti sono salvi nella riunione.");
}

// The raw tracks named here are what recover() mixes again when it finds no mix in the folder.
QString RecorderModel::notMixedText()
{
    return tr("L'audio non è stato unito, ma gli appunti e i momenti sono salvi e le tracce grezze sono sul disco: "
              "libera spazio e usa «Completa» sulla registrazione interrotta (compare al prossimo avvio di Norvane).");
}

QString RecorderModel::savedText()
{
    return tr("✅ Audio salvato. Trascrizione in corso…");
}
