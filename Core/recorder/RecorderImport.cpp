// The other roads into the pipeline of RecorderModel: imported files and links, recovery of
// interrupted sessions, and regeneration of a meeting's AI note.

#include "Core/recorder/RecorderModel.h"

#include "Core/ai/writer/NoteWriter.h"
#include "Core/audio/AudioMixer.h"
#include "Core/audio/MediaAudio.h"
#include "Core/base/FileIO.h"
#include "Core/recorder/PostRecordingPipeline.h"
#include "Core/recorder/RecorderNotifier.h"
#include "Core/store/MeetingStore.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>

namespace {

// Brings audio from a local file, a link or an interrupted session folder into one mix file in a
// meeting folder and hands that mix to transcribe(); separately, it rewrites the AI note of a
// meeting from its transcript. A link is downloaded first and then takes the same path as a local
// file. Imports and recovery begin only when captureBusy() is false and raise the live-session
// flag before their first wait. The model can be destroyed while a coroutine is suspended, so each
// one holds a QPointer and checks it before touching members again.
const QString mixName = QStringLiteral("mixed_16k.wav");

// Mixing blocks, so it runs on a pool thread and the awaiting coroutine leaves the main thread
// free. The paths are owned by the lambda because the caller's strings may be gone before the work
// ends. A missing track is nullopt: an import fills only `mic`, recovery whichever tracks it
// finds.
QFuture<std::expected<void, AudioError>> mixOffThread(
    std::optional<QString> system, std::optional<QString> mic, QString output)
{
    return QtConcurrent::run([system = std::move(system), mic = std::move(mic), output = std::move(output)] {
        return AudioMixer::mix(system, mic, output);
    });
}

} // namespace

// ---- Files and links

QCoro::Task<bool> RecorderModel::importAudio(QString path)
{
    // Checked before anything is created, so a refusal leaves no draft behind.
    if (captureBusy()) {
        setImportError(busyImportText());
        co_return false;
    }
    const QPointer<RecorderModel> self(this);
    // A plain path needs no access grant on Linux.
    const QFileInfo chosen(path);
    // The draft is titled with the file name up to its last dot: "riunione.v2.mp3" gives
    // "riunione.v2".
    const std::expected<Meeting, StoreError> made = store().newDraft(chosen.completeBaseName());
    if (!made) {
        setImportError(made.error().body);
        co_return false;
    }
    const Meeting meeting = *made;
    // The mix must carry this name: recover() looks for it in the folder and skips the mixing when
    // it is there.
    const QString destination = meeting.folder + u'/' + mixName;

    // Raised before the first co_await, because the event loop runs during each wait and other
    // entry points can be called then.
    setIsLiveSession(true);
    setTranscript({});
    setNotes({});
    setLastOutput({});
    setRecordingWarning({});
    setStatus(tr("Importazione e conversione dell'audio…"));

    std::optional<QString> temporary;
    std::optional<AudioError> failure;
    QString source = path;
    // A video needs its audio track pulled out to a temporary file, which then becomes the source.
    // For an audio file `temporary` stays empty, so the cleanup at the end can never remove the
    // user's own file.
    if (MediaAudio::isVideo(path)) {
        setStatus(tr("Estrazione dell'audio dal video…"));
        QCoro::Task<std::expected<QString, AudioError>> extracting = MediaAudio::extractAudioTrack(path);
        const std::expected<QString, AudioError> extracted = co_await extracting;
        if (!self)
            co_return true;
        if (extracted) {
            temporary = *extracted;
            source = *extracted;
        } else {
            failure = extracted.error();
        }
    }
    // Skipped when the extraction failed; either error ends in the one failure branch below.
    if (!failure) {
        QFuture<std::expected<void, AudioError>> converting = mixOffThread(std::nullopt, source, destination);
        const std::expected<void, AudioError> converted = co_await converting;
        if (!self)
            co_return true;
        if (!converted)
            failure = converted.error();
    }

    if (!failure) {
        setLastOutput(destination);
        QCoro::Task<> pipeline = transcribe(destination);
        co_await pipeline;
        if (!self)
            co_return true;
        // Reached however the transcription ended, since transcribe() returns no result; the
        // meeting holds the imported audio either way.
        setLastFinalizedID(meeting.id);
    } else {
        const QString description = failure->localizedDescription;
        setStatus(QStringLiteral("⚠️ ") + importFailedText() + QStringLiteral(": ") + description);
        setImportError(description);
        m_services.notifier->notify(tr("Norvane · Importazione non riuscita"),
            tr("Non sono riuscito a importare «%1». Verifica che sia un file audio valido.").arg(chosen.fileName()));
        // Only the folder this import made.
        const QFileInfo made(meeting.folder);
        (void)FileIO::removeTreeUnder(made.absolutePath(), made.fileName());
        // The folder was removed directly on disk, so the store has to read its meetings again to
        // drop the draft.
        store().reload();
    }
    setIsLiveSession(false);
    if (temporary)
        QFile::remove(*temporary);
    // True means the import was taken on, not that it succeeded: a failed conversion gets here
    // too. False is kept for the two early refusals, a busy recorder and a draft that could not be
    // made.
    co_return true;
}

QCoro::Task<> RecorderModel::importAudioFromLink(QString link)
{
    if (captureBusy())
        co_return;
    // normalized() gives no reason when it rejects the text, so the error is built by hand to get
    // its message.
    const std::optional<QUrl> url = MediaLink::normalized(link);
    if (!url) {
        MediaLink::Error notALink;
        notALink.kind = MediaLink::Error::Kind::notALink;
        setStatus(QStringLiteral("⚠️ ") + notALink.message());
        co_return;
    }
    const QPointer<RecorderModel> self(this);
    setIsLiveSession(true);
    setTranscript({});
    setNotes({});
    setLiveTranscript({});
    setLastOutput({});
    setRecordingWarning({});
    const QString downloading = tr("Scarico il file…");
    setStatus(downloading);

    // Reports arrive on this thread, but the controller may be gone or the import over.
    const auto progress = [self, downloading](std::optional<double> fraction) {
        if (!self || !self->isLiveSession())
            return;
        // Without a fraction the text stands alone. Otherwise the share is rounded down: 0.427
        // shows 42%, and 100% appears only once the fraction reaches 1.
        if (!fraction)
            self->setStatus(downloading);
        else
            self->setStatus(downloading + u' ' + QString::number(qint64(std::floor(*fraction * 100))) + u'%');
    };
    // Each download gets its own stop handle in its own copy of the options. m_linkStop shares
    // that handle, which is how cancelLinkImport() reaches the running download.
    MediaLink::Options options = m_linkOptions;
    options.stop = std::make_shared<NetworkCall::Stop>();
    m_linkStop = options.stop;
    Q_EMIT isDownloadingLinkChanged();
    QCoro::Task<std::expected<MediaLink::Download, MediaLink::Error>> fetching
        = MediaLink::download(*url, progress, options);
    const std::expected<MediaLink::Download, MediaLink::Error> fetched = co_await fetching;
    if (!self)
        co_return;
    // Cleared only while it is still this download's handle, so that a handle set by a later
    // download is not lost.
    if (m_linkStop == options.stop) {
        m_linkStop.reset();
        Q_EMIT isDownloadingLinkChanged();
    }
    // Tested before the general failure: a cancelled download shows its message without the
    // warning sign and sets no import error.
    if (!fetched && fetched.error().kind == MediaLink::Error::Kind::cancelled) {
        setIsLiveSession(false);
        setStatus(fetched.error().message());
        co_return;
    }
    if (!fetched) {
        setIsLiveSession(false);
        const QString description = fetched.error().message();
        setStatus(QStringLiteral("⚠️ ") + importFailedText() + QStringLiteral(": ") + description);
        setImportError(description);
        co_return;
    }
    // importAudio() makes its own busy check and raises the flag itself, so this session's flag
    // has to fall first. A QCoro task starts running at the call, so the event loop gets no turn
    // in between.
    setIsLiveSession(false);
    QCoro::Task<bool> importing = importAudio(fetched->file);
    const bool imported = co_await importing;
    // After a refusal the downloaded file stays where it is. Only locals are used here, so no
    // check of the model is needed.
    if (imported)
        MediaLink::discard(*fetched);
}

// ---- Recovery

QCoro::Task<> RecorderModel::recover(QString dir)
{
    if (captureBusy())
        co_return;
    const QPointer<RecorderModel> self(this);
    const QString mix = dir + u'/' + mixName;
    setIsLiveSession(true);
    setRecoverError({});
    setStatus(tr("Recupero una registrazione interrotta…"));

    // A finished mix is taken as it is, so a session interrupted after mixing goes straight to
    // transcription. Only without one are the raw tracks looked for.
    if (!QFileInfo::exists(mix)) {
        const QString systemFile = dir + QStringLiteral("/system.wav");
        const QString micFile = dir + QStringLiteral("/mic.wav");
        const std::optional<QString> system = QFileInfo::exists(systemFile) ? std::optional(systemFile) : std::nullopt;
        const std::optional<QString> mic = QFileInfo::exists(micFile) ? std::optional(micFile) : std::nullopt;
        // One track is enough: with only mic.wav in the folder, `system` is nullopt and the mix is
        // made from the microphone alone.
        if (!system && !mic) {
            recoverFailed(tr("Recupero non riuscito: audio non trovato."), true);
            setIsLiveSession(false);
            co_return;
        }
        QFuture<std::expected<void, AudioError>> mixing = mixOffThread(system, mic, mix);
        const std::expected<void, AudioError> mixed = co_await mixing;
        if (!self)
            co_return;
        if (!mixed) {
            recoverFailed(tr("Recupero non riuscito") + QStringLiteral(": ") + mixed.error().localizedDescription,
                true);
            setIsLiveSession(false);
            co_return;
        }
    }

    setLastOutput(mix);
    QCoro::Task<> pipeline = transcribe(mix);
    co_await pipeline;
    if (!self)
        co_return;
    // transcribe() returns nothing, so the outcome is read in two places. A failure held by the
    // pipeline comes first, then the presence of transcript.txt; with neither, the recovery counts
    // as failed.
    const std::optional<QString> failure = m_pipeline ? m_pipeline->transcribeFailure() : std::nullopt;
    if (failure)
        setStatus(QStringLiteral("⚠️ ") + *failure); // a failed transcription is its page's panel, not an alert
    else if (QFileInfo::exists(dir + QStringLiteral("/transcript.txt")))
        setLastFinalizedID(QFileInfo(dir).fileName());
    else
        recoverFailed(tr("Recupero non riuscito: la trascrizione non è stata salvata. L'audio è intatto: riprova."),
            true);
    setIsLiveSession(false);
}

// The full message goes to the status and the recover error, while the desktop notice carries only
// a general text. The live-session flag is left to the caller.
void RecorderModel::recoverFailed(const QString &message, bool notify)
{
    setStatus(QStringLiteral("⚠️ ") + message);
    setRecoverError(message);
    if (notify)
        m_services.notifier->notify(tr("Norvane · Recupero non riuscito"),
            tr("Il recupero della registrazione interrotta non è riuscito. Apri Norvane per i dettagli."));
}

// ---- Regeneration

QCoro::Task<> RecorderModel::regenerateNotes(QString transcript,
    QString folder,
    std::optional<QString> personalNotes,
    std::optional<QString> templateID,
    std::optional<SummaryDetail> detail)
{
    if (transcript.isEmpty())
        co_return;
    const QPointer<RecorderModel> self(this);
    const QString meetingID = QFileInfo(folder).fileName();
    const PostRecordingPipeline::Services *services = m_pipeline ? &m_pipeline->services() : nullptr;
    const NoteWriter::Settings settings
        = services && services->settings ? services->settings() : NoteWriter::Settings{};
    // A missing pipeline or store ends in the same message as a missing key, and the failure is
    // stored under the meeting's ID with the remedy that goes with it.
    if (!services || !services->store || !settings.key) {
        const NoteWriter::ComposeError noKey{AIService::AIError::noKeyFor(settings.provider)};
        setStatus(QStringLiteral("⚠️ ") + noKey.message());
        setNoteFailure(meetingID, NoteFailure{noKey.message(), noKey.remedy()});
        co_return;
    }
    // Claims the meeting's note and gives the handle that can stop the request. Once claimed, it
    // has to be released with endNotes() on success and on failure alike, or later requests for
    // this meeting would be turned away.
    const std::optional<AIService::StopHandle> stop = beginNotes(meetingID);
    if (!stop)
        co_return; // this meeting's note is being written already
    setStatus(tr("Rigenero le note…"));
    AIService::Options options = services->ai;
    options.stop = *stop;
    QCoro::Task<std::expected<AIService::Reply, NoteWriter::ComposeError>> composing
        = NoteWriter::compose(*services->store,
            settings,
            services->profile,
            folder,
            transcript,
            personalNotes,
            templateID,
            detail,
            options);
    const std::expected<AIService::Reply, NoteWriter::ComposeError> reply = co_await composing;
    if (!self)
        co_return;
    if (!reply) {
        noteRequestFailed(meetingID, reply.error());
        endNotes(meetingID);
        co_return;
    }
    const std::expected<QString, NoteWriter::Failure> written
        = NoteWriter::persist(reply->text, folder, personalNotes, reply->truncated);
    // The reply arrived but could not be saved, so the remedy offered is a retry.
    if (!written) {
        m_pipeline->noteWriteFailed(NoteWriter::message(written.error()));
        setNoteFailure(meetingID, NoteFailure{NoteWriter::message(written.error()), AIService::Remedy::retry});
    } else {
        setStatus(tr("✅ Note aggiornate."));
    }
    endNotes(meetingID);
}

// A cancelled request only changes the status and leaves no failure on the meeting. An error of
// another type than AIError makes get_if return null and takes the general path.
void RecorderModel::noteRequestFailed(const QString &meetingID, const NoteWriter::ComposeError &error)
{
    const auto *ai = std::get_if<AIService::AIError>(&error.error);
    if (ai && ai->kind == AIService::AIError::Kind::cancelled) {
        setStatus(tr("Riassunto annullato."));
        return;
    }
    setStatus(QStringLiteral("⚠️ ") + error.message());
    setNoteFailure(meetingID, NoteFailure{error.message(), error.remedy()});
}

// ---- For the views

void RecorderModel::startImport(const QString &path)
{
    (void)importAudio(path);
}

// Dropping the returned task does not stop the work: a QCoro coroutine runs on to its end without
// its task object.
void RecorderModel::startLinkImport(const QString &link)
{
    (void)importAudioFromLink(link);
}

void RecorderModel::cancelLinkImport()
{
    // Empty unless a download is running, so a late cancel does nothing. This only asks for the
    // stop; importAudioFromLink() tidies up the state when the download returns.
    if (m_linkStop)
        m_linkStop->stop();
}

void RecorderModel::startRecovery(const QString &dir)
{
    (void)recover(dir);
}

QString RecorderModel::busyImportText()
{
    return tr("Norvane sta già lavorando a un'altra registrazione: aspetta che finisca e riprova.");
}

// Shared by the file and the link import, which append a colon and the reason.
QString RecorderModel::importFailedText()
{
    return tr("Importazione non riuscita");
}
