/*
 * Takes a mixed recording through transcription, speaker tagging, removal of audio and note
 * writing, in coroutines that report to the recorder model. transcribe() writes the transcript
 * files and deletes audio only after checking them, then starts generateNotes() without awaiting
 * it. generateNotes() has the note composed, stores it in the meeting's folder and closes with
 * endNotes() the request it opened with beginNotes(). The name of the folder serves as the
 * meeting's identifier in both.
 */
#include "Core/recorder/PostRecordingPipeline.h"

#include "Core/ai/AIManager.h"
#include "Core/audio/AudioArchive.h"
#include "Core/audio/AudioProbe.h"
#include "Core/audio/SpeakerTagger.h"
#include "Core/audio/speech/WhisperSetup.h"
#include "Core/base/Defaults.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/base/Log.h"
#include "Core/base/TextKit.h"
#include "Core/files/SpotlightIndex.h"
#include "Core/files/TranscriptSegmentsStore.h"
#include "Core/recorder/FeedbackPrompt.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/recorder/RecorderNotifier.h"
#include "Core/recorder/TranscriptionFailure.h"
#include "Core/store/CalEvent.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>

namespace {

QString inFolder(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// "transcript.txt" holds exactly the text, and "transcript.json" is there when there are segments.
bool transcriptOnDisk(const QString &folder, const QString &text, bool hasSegments)
{
    // The file is read back and compared byte for byte, so a partial or older transcript does not
    // count as written.
    const FileIO::DataRead written = FileIO::readData(inFolder(folder, "transcript.txt"));
    if (!written.ok() || written.data != text.toUtf8())
        return false;
    return !hasSegments || QFileInfo(inFolder(folder, "transcript.json")).isFile();
}

} // namespace

PostRecordingPipeline::PostRecordingPipeline(Services services)
    : m_services(std::move(services))
{
    // The model, notifier and store are used without further null checks, and one of engine and
    // transcribe must be set; the asserts test this in debug builds only.
    Q_ASSERT(m_services.model && m_services.notifier && m_services.store);
    Q_ASSERT(m_services.engine || m_services.transcribe);
}

QString PostRecordingPipeline::transcribeFailedText()
{
    return tr("Trascrizione non riuscita. L'audio è salvato: premi «Trascrivi l'audio» nella pagina della "
              "registrazione per riprovare.");
}

QString PostRecordingPipeline::transcriptUnsavedText()
{
    return TranscriptionFailure::notSaved().message();
}

QString PostRecordingPipeline::noteUnsavedText()
{
    return tr("Le note non sono state salvate su disco: probabilmente lo spazio è esaurito. Libera spazio e usa "
              "«Rigenera» nella nota per riprovare.");
}

int PostRecordingPipeline::wordCount(const QString &text)
{
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            // Only the step from whitespace into text counts, so a run of spaces adds nothing: "a
            // b" gives 2.
            inWord = true;
            ++words;
        }
    }
    return words;
}

bool PostRecordingPipeline::rawTracksMayGo(const QString &folder, const QString &audioPath) const
{
    // A mix cut short (a failed conversion, a full disk) would lose the end of the meeting with
    // the raw tracks: they stay unless the mix is about as long as the longer of them.
    double longest = 0;
    for (const char *name : {"system.wav", "mic.wav"}) {
        const QString track = inFolder(folder, name);
        if (!QFileInfo::exists(track))
            continue;
        if (const std::optional<AudioProbe::Length> length = AudioProbe::length(track))
            longest = std::max(longest, length->seconds());
    }
    if (longest == 0)
        return true;
    const std::optional<AudioProbe::Length> mix = AudioProbe::length(audioPath);
    const double mixSeconds = mix ? mix->seconds() : 0;
    // An unreadable mix counts as 0 seconds. Against a longest track of 600 s, a mix of 599.2 s
    // passes (600.2 >= 600), while one of 598 s fails (599 < 600) and the tracks stay.
    if (mixSeconds + mixShortfallLimit >= longest)
        return true;
    Log::line(Log::Area::rec,
        QStringLiteral("tengo system.wav e mic.wav: il mix dura %1 s, le tracce %2 s")
            .arg(mixSeconds, 0, 'f', 1)
            .arg(longest, 0, 'f', 1));
    return false;
}

// The path is taken by value because the coroutine outlives the call that starts it: its frame
// needs a copy of its own across each co_await.
QCoro::Task<> PostRecordingPipeline::transcribe(QString audioPath)
{
    RecorderModel *model = m_services.model;
    const QString folder = QFileInfo(audioPath).absolutePath();
    model->setIsTranscribing(true);
    m_transcribeFailure.reset();
    model->setTranscribeFailure(std::nullopt);
    model->setTranscript(QString());
    model->setStatus(tr("Preparo l'audio (scarico dal cloud se necessario)…"));

    QCoro::Task<> downloaded
        = TranscriptionEngineChoice::ensureDownloaded(audioPath, downloadTimeout, m_services.cloud);
    co_await std::move(downloaded);

    // Partial texts hop to the main thread; once the final text is in, late ones are dropped.
    auto partialsOpen = std::make_shared<std::atomic<bool>>(true);
    // The flag is tested twice: at the call, to avoid queueing a useless update, and again when
    // the queued update runs, since the final text may have come in between. Sharing its ownership
    // keeps it valid for a handler that outlives this coroutine's frame.
    TranscriptionEngineChoice::PartialHandler onPartial
        = [target = QPointer<RecorderModel>(model), partialsOpen](const QString &soFar) {
              if (!*partialsOpen)
                  return;
              QMetaObject::invokeMethod(
                  target.data(),
                  [target, partialsOpen, soFar] {
                      if (target && *partialsOpen)
                          target->setTranscript(soFar);
                  },
                  Qt::QueuedConnection);
          };
    QCoro::Task<Transcription> running = m_services.transcribe
        ? m_services.transcribe(audioPath, onPartial)
        : m_services.engine->transcribeAudio(audioPath, std::nullopt, onPartial);
    const Transcription result = co_await std::move(running);
    *partialsOpen = false;
    const QString meetingID = QFileInfo(folder).fileName();
    // This path returns before any audio is removed, so the recording can be transcribed again.
    if (!result) {
        // Kept in the meeting's folder: the page says it again after a restart, and the folder
        // is no interrupted recording to offer.
        const TranscriptionFailure failure = TranscriptionFailure::from(result.error());
        (void)TranscriptionFailure::write(folder, failure);
        const QString message = failure.message();
        model->setStatus(QStringLiteral("⚠️ ") + message);
        m_transcribeFailure = message;
        model->setTranscribeFailure(RecorderModel::TranscribeFailure{meetingID, message});
        model->setIsTranscribing(false);
        co_return;
    }
    const QString text = result->text;
    QList<TranscriptSegment> segments = result->segments;

    model->setTranscript(text);
    // A failed write ends the run before the deletions below, because the audio is then the only
    // lasting source of the text. The model has the transcript already, so it can still be shown.
    if (!FileIO::writeText(inFolder(folder, "transcript.txt"), text)) {
        (void)TranscriptionFailure::write(folder, TranscriptionFailure::notSaved());
        const QString message = transcriptUnsavedText();
        model->setStatus(QStringLiteral("⚠️ ") + message);
        m_transcribeFailure = message;
        model->setTranscribeFailure(RecorderModel::TranscribeFailure{meetingID, message});
        model->setIsTranscribing(false);
        m_services.notifier->notify(tr("Norvane · Trascrizione non salvata"), message);
        co_return;
    }
    // A failure recorded by an earlier attempt no longer holds once the text is written.
    TranscriptionFailure::remove(folder);
    model->setStatus(tr("✅ Trascrizione completata."));

    const QString mic = inFolder(folder, "mic.wav");
    const QString system = inFolder(folder, "system.wav");
    // Tagging reads both raw tracks, so it has to come before their removal. It runs on Qt's
    // thread pool with its own copies of the inputs, and the coroutine is suspended meanwhile
    // rather than blocking its thread.
    if (model->distinguishSpeakers() && !segments.isEmpty() && QFileInfo::exists(mic) && QFileInfo::exists(system)) {
        QFuture<QList<TranscriptSegment>> tagging
            = QtConcurrent::run([segments, mic, system] { return SpeakerTagger::tag(segments, mic, system); });
        segments = co_await tagging;
    }
    // Saved after tagging so that the stored segments carry its result; the check below looks for
    // this file before the raw tracks may go.
    TranscriptSegmentsStore::save(segments, folder);

    // A duration that cannot be stored only leaves the length unknown; the store logs it.
    if (const std::optional<double> duration = MeetingStore::wavDuration(audioPath))
        (void)MeetingStore::setDuration(*duration, folder);

    // Audio goes only once the step before it has its output on disk.
    const bool rawGone = transcriptOnDisk(folder, text, !segments.isEmpty()) && rawTracksMayGo(folder, audioPath);
    if (rawGone) {
        QFile::remove(system);
        QFile::remove(mic);
    }

    const Defaults &defaults = m_services.defaults ? *m_services.defaults : Defaults::shared();
    // Stays true without audio sync: no copy is made then, and the mix need not wait for one.
    bool copyInPlace = true;
    if (SyncEngine::isEnabledByUser(defaults) && SyncEngine::syncsAudio(defaults)) {
        QCoro::Task<> copying = AudioArchive::makeCompressedCopy(folder);
        co_await std::move(copying);
        const QString copy = inFolder(folder, AudioArchive::copyName);
        const std::optional<AudioProbe::Length> copyLength = AudioProbe::length(copy);
        const std::optional<AudioProbe::Length> mixLength = AudioProbe::length(audioPath);
        // The copy must reach 98 % of the mix: for a mix of 1000 s, 985 s is enough and 970 s is
        // not. If either length cannot be read the result is false and the mix is kept.
        copyInPlace = copyLength && mixLength && copyLength->seconds() >= 0.98 * mixLength->seconds();
    }
    // Requiring rawGone means that a mix found too short, or a transcript not confirmed on disk,
    // keeps the mix as well as the raw tracks.
    if (model->deleteAudioAfter() && rawGone && copyInPlace)
        QFile::remove(audioPath);

    model->setIsTranscribing(false);

    // A text of 20 words is enough for a note; one of 19 ends with a status message and no
    // request.
    if (wordCount(text) >= leastWords) {
        if (model->apiKeyConfigured()) {
            // The note is a request of its own, shown and cancelled on its meeting's page: the
            // session ends with the transcript, so nothing waits for the provider.
            (void)generateNotes(text);
        } else {
            model->setStatus(tr("✅ Trascrizione pronta. Aggiungi la chiave API (⚙️) per il riassunto."));
        }
    } else {
        model->setStatus(tr("⚠️ Registrazione troppo breve: contenuto insufficiente per note affidabili."));
    }
}

std::optional<QString> PostRecordingPipeline::personalNotes() const
{
    const RecorderModel *model = m_services.model;
    // Notes held by the model win over the file, which is read only when they are blank. Trimming
    // serves the test alone: the text is returned with its whitespace intact.
    if (!TextKit::trimWhitespaceAndNewlines(model->liveNotes()).isEmpty())
        return model->liveNotes();
    if (model->lastOutput().isEmpty())
        return std::nullopt;
    const QString file = QFileInfo(model->lastOutput()).absolutePath() + QStringLiteral("/mynotes.md");
    const FileIO::TextRead read = FileIO::readText(file);
    if (!read.ok() || TextKit::trimWhitespaceAndNewlines(read.text).isEmpty())
        return std::nullopt;
    return read.text;
}

QCoro::Task<> PostRecordingPipeline::generateNotes(QString transcript)
{
    RecorderModel *model = m_services.model;
    if (transcript.isEmpty())
        co_return;
    NoteWriter::Settings settings
        = m_services.settings ? m_services.settings() : NoteWriter::Settings::from(AIManager::shared());
    // The folder is worked out once, before the wait, so the note still goes to this meeting if
    // lastOutput() changes while the provider answers. Without an output there is no folder, and
    // the note is shown but not stored.
    const std::optional<QString> folder
        = model->lastOutput().isEmpty() ? std::nullopt : std::optional(QFileInfo(model->lastOutput()).absolutePath());
    const QString meetingID = folder ? QFileInfo(*folder).fileName() : QString();
    // A missing key is reported before beginNotes(), so this exit has no open request to close.
    if (!settings.key) {
        const NoteWriter::ComposeError noKey{AIService::AIError::noKeyFor(settings.provider)};
        model->setStatus(QStringLiteral("⚠️ ") + noKey.message());
        model->setNoteFailure(meetingID, RecorderModel::NoteFailure{noKey.message(), noKey.remedy()});
        co_return;
    }
    // Pairs with endNotes(), which each exit after the liveness check below must call: a meeting
    // whose request is still open gets no handle here, and its next note would be refused.
    const std::optional<AIService::StopHandle> stop = model->beginNotes(meetingID);
    if (!stop)
        co_return; // this meeting's note is being written already
    model->setStatus(tr("Genero le note con l'AI…"));
    const std::optional<QString> personal = personalNotes();
    AIService::Options options = m_services.ai;
    // The handle from beginNotes() replaces the one in the shared options, so that stopping this
    // meeting's request reaches this composition.
    options.stop = *stop;

    QCoro::Task<std::expected<AIService::Reply, NoteWriter::ComposeError>> composing
        = NoteWriter::compose(*m_services.store,
            settings,
            m_services.profile,
            folder,
            transcript,
            personal,
            std::nullopt,
            std::nullopt,
            options);
    // Both guards are locals made before the wait, because m_alive and m_services must not be
    // touched after it until the pipeline is known to exist.
    const std::weak_ptr<int> alive = m_alive;
    const QPointer<RecorderModel> modelAlive(model);
    const std::expected<AIService::Reply, NoteWriter::ComposeError> reply = co_await std::move(composing);
    // Nobody waits for this request: the pipeline or the controller may be gone by now.
    if (alive.expired() || !modelAlive)
        co_return;
    if (!reply) {
        model->noteRequestFailed(meetingID, reply.error());
        model->endNotes(meetingID);
        co_return;
    }
    // This is the text to show when there is no folder or the write fails. persist() gets the
    // reply as it came and returns the text shown on success.
    const QString normalized = MeetingStore::normalizeActionCheckboxes(reply->text);
    if (!folder) {
        model->setStatus(tr("✅ Note pronte."));
        model->setNotes(normalized);
        model->endNotes(meetingID);
        co_return;
    }
    const std::expected<QString, NoteWriter::Failure> written
        = NoteWriter::persist(reply->text, *folder, personal, reply->truncated);
    if (!written) {
        noteWriteFailed(NoteWriter::message(written.error()));
        model->setNoteFailure(meetingID,
            RecorderModel::NoteFailure{NoteWriter::message(written.error()), AIService::Remedy::retry});
        // The note stays readable in the model even though it could not be stored.
        model->setNotes(normalized);
    } else {
        model->setStatus(tr("✅ Note pronte."));
        std::optional<QString> title;
        // A missing or malformed "meta.json" only leaves the title unset; the note is still
        // announced and indexed.
        if (const FileIO::DataRead meta = FileIO::readData(*folder + QStringLiteral("/meta.json")); meta.ok()) {
            if (const std::optional<QJsonObject> object = Json::parseObject(meta.data))
                title = Json::string(*object, QStringLiteral("title"));
        }
        const QString id = QFileInfo(*folder).fileName();
        if (m_services.noteReady)
            m_services.noteReady(id, title);
        SpotlightIndex::index(id, title.value_or(QString()), *folder);
        Defaults &defaults = m_services.defaults ? *m_services.defaults : Defaults::shared();
        if (FeedbackPrompt::noteGenerated(id, defaults))
            model->setAskHowItsGoing(true);
        model->setNotes(*written);
    }
    model->endNotes(meetingID);
}

void PostRecordingPipeline::noteWriteFailed(const QString &errorDescription)
{
    const QString message = noteUnsavedText();
    m_services.model->setStatus(QStringLiteral("⚠️ ") + message);
    // The technical reason goes only into the model's error, in parentheses; the status line and
    // the notification leave it out.
    m_services.model->setNoteError(message + QStringLiteral(" (") + errorDescription + QLatin1Char(')'));
    m_services.notifier->notify(tr("Norvane · Note non salvate"),
        tr("Il riassunto è stato generato ma non è stato salvato. Apri Norvane per i dettagli."));
}

void PostRecordingPipeline::writeEventMeta(const QString &folder, const CalEvent &event)
{
    const QString path = folder + QStringLiteral("/meta.json");
    QJsonObject object;
    // Starting from the stored object is what preserves its other keys; when it cannot be read or
    // parsed, the file is built from an empty one.
    if (const FileIO::DataRead meta = FileIO::readData(path); meta.ok())
        object = Json::parseObject(meta.data).value_or(QJsonObject());
    object.insert(QStringLiteral("eventId"), event.id);
    object.insert(QStringLiteral("title"), event.title);
    (void)FileIO::writeData(path, Json::write(object));
}
