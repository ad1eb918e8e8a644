#include "tests/ui/screens/LiveRecorderScript.h"

#include "Core/audio/AudioRecorder.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderModel.h"
#include "tests/support/CaptureFake.h"
#include "tests/support/RecorderNotifierFake.h"
#include "tests/support/SystemSpeechFake.h"

#include <cmath>

namespace LiveRecorderScript {

namespace {

RecorderModel &recorder()
{
    static RecorderNotifierFake notifier;
    static SystemSpeechFake speech;
    static AudioRecorder capture(std::make_unique<CaptureFake>(), [] { return 0.0; });
    static RecorderModel *model = [] {
        RecorderModel::Services services;
        services.defaults = &Defaults::shared();
        services.recorder = &capture;
        services.notifier = &notifier;
        services.speech = &speech;
        auto *made = new RecorderModel(services);
        RecorderModel::setShared(made);
        return made;
    }();
    return *model;
}

void reset(RecorderModel &r)
{
    r.setIsRecording(false);
    r.setIsPaused(false);
    r.setIsStarting(false);
    r.setIsStopping(false);
    r.setIsTranscribing(false);
    r.setIsGeneratingNotes(false);
    r.setIsLiveSession(false);
    r.setRecordingWarning({});
    r.setNotes({});
    r.setTranscript({});
    r.setLiveTranscript({});
    r.setLiveNotes({});
    r.setActiveMeetingID({});
    r.setElapsed(0);
    r.meter()->stop();
}

// A voice rising and falling over the whole strip.
void speak(RecorderModel &r)
{
    r.meter()->start();
    for (int i = 0; i < 120; ++i)
        r.meter()->append(float(0.15 + 0.6 * std::fabs(std::sin(i * 0.23)) * (0.6 + 0.4 * std::cos(i * 0.07))));
}

} // namespace

void show(Phase phase)
{
    RecorderModel &r = recorder();
    reset(r);
    r.setIsLiveSession(true);
    switch (phase) {
    case Phase::starting:
        r.setIsStarting(true);
        r.setStatus(RecorderModel::startingText());
        break;
    case Phase::recording:
        r.setActiveMeetingID(QStringLiteral("2026-03-03_10-00-00"));
        r.setIsRecording(true);
        r.setElapsed(754);
        r.setMicActive(true);
        r.setSystemActive(false);
        r.setStatus(RecorderModel::recordingText(false));
        r.setLiveNotes(QStringLiteral("Chiedere ad Anna il preventivo del fornitore\n- budget trasferte: -20%"));
        speak(r);
        break;
    case Phase::paused:
        r.setIsRecording(true);
        r.setIsPaused(true);
        r.setElapsed(3725);
        r.setInPersonSession(true);
        r.setMicOnlySession(true);
        r.setMicActive(false);
        r.setStatus(RecorderModel::pausedText());
        r.setRecordingWarning(RecorderModel::noAudioWarning());
        speak(r);
        break;
    case Phase::transcribing:
        r.setIsStopping(true);
        r.setIsTranscribing(true);
        r.setStatus(QStringLiteral("Trascrizione con Whisper… 42%"));
        break;
    case Phase::note:
        r.setIsStopping(true);
        r.setIsGeneratingNotes(true);
        r.setStatus(QStringLiteral("Scrivo le note…"));
        r.setTranscript(QStringLiteral("Buongiorno a tutti, oggi parliamo del budget del prossimo trimestre.\n"
                                       "Va bene, io preparo le cifre e le mando entro venerdì mattina."));
        r.setNotes(QStringLiteral("# Budget Q2\n## Decisioni\n- Taglio delle trasferte del 20%\n## Azioni\n"
                                  "- [ ] Preparare le cifre — Anna, entro venerdì\n"));
        break;
    }
}

} // namespace LiveRecorderScript
