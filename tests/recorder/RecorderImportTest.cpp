/*
 * Checks how meetings are made or renewed without a live recording: import of a file, import from
 * a link, recovery of leftover audio, and regeneration of a note. Most steps pass a coroutine of
 * the model to run(), which turns the event loop until the task and the note request behind it are
 * over, and then compare the model's texts, the posted notices and the files on disk. Replies are
 * given to `provider` before the call that needs them. Steps within a test share one model and one
 * notifier, so error texts and notices left by one step are cleared by hand where a later check
 * depends on them.
 */
#include "tests/recorder/LifecycleFixture.h"

#include "Core/base/FileIO.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QProcess>
#include <QStandardPaths>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Reply = HttpTestServer::Reply;

// Adds a log of status texts to the lifecycle, so that a test can check messages already replaced
// by the time its task ends.
class RecorderImportTest : public LifecycleFixture
{
protected:
    void SetUp() override
    {
        // The base set-up goes first: the model has to exist before its signal is connected below.
        LifecycleFixture::SetUp();
        attachPipeline();
        QObject::connect(model.get(), &RecorderModel::statusChanged, model.get(), [this] {
            statuses.append(model->status());
        });
    }

    // Waits for the task and then for the note, with up to a minute for each. If the task never
    // ends, the expectation fails and a default value comes back, false for importAudio(), so the
    // caller's own checks still run.
    template <typename T> T run(QCoro::Task<T> task)
    {
        std::optional<T> out;
        auto await = [&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); };
        QCoro::Task<> running = await();
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }, 60s));
        EXPECT_TRUE(waitUntil([&] { return !model->isGeneratingNotes(); }, 60s));
        return out.value_or(T{});
    }
    // The form for tasks without a result: there is no value to wait for, so a flag set after the
    // co_await marks the end.
    void run(QCoro::Task<> task)
    {
        bool done = false;
        auto await = [&]() -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        };
        QCoro::Task<> running = await();
        EXPECT_TRUE(waitUntil([&] { return done; }, 60s));
        // An import ends with its transcript; the note it asked for arrives on its own.
        EXPECT_TRUE(waitUntil([&] { return !model->isGeneratingNotes(); }, 60s));
    }

    // A short film with a tone as its sound track, made by the ffmpeg tool.
    QString movie(const QString &name)
    {
        const QString path = tempPath(name);
        QProcess ffmpeg;
        // Both generated inputs last 3 seconds, the length the test later expects of the mix.
        // "-nostdin" keeps the tool from reading the terminal, and the container follows the
        // suffix of `name`, so "riunione.mov" becomes a MOV file.
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"),
                QStringLiteral("-loglevel"),
                QStringLiteral("error"),
                QStringLiteral("-y"),
                QStringLiteral("-f"),
                QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=3"),
                QStringLiteral("-f"),
                QStringLiteral("lavfi"),
                QStringLiteral("-i"),
                QStringLiteral("color=c=black:s=64x64:d=3"),
                QStringLiteral("-shortest"),
                QStringLiteral("-c:v"),
                QStringLiteral("mpeg4"),
                QStringLiteral("-c:a"),
                QStringLiteral("aac"),
                path});
        // A tool that is not installed fails here too, as waitForFinished() returns false for a
        // process that did not start.
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }
    QString mediaCache() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/Norvane/media");
    }
    // Hidden names are listed so that a leftover dot file counts as well, while "." and ".." are
    // left out or the list could not be empty. A folder that does not exist also gives an empty
    // list.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    }
    // Reads the meeting back from its folder on disk. With no folder or several, the expectation
    // prints the names and nothing is returned, so callers assert a value before using it.
    std::optional<Meeting> onlyMeeting() const
    {
        const QStringList names = folders();
        EXPECT_EQ(names.size(), 1) << names.join(u' ').toStdString();
        if (names.size() != 1)
            return std::nullopt;
        return MeetingStore::meeting(root() + u'/' + names.first());
    }

    // The status at each statusChanged since SetUp(), in order. It is not cleared between runs, so
    // its first entries belong to the first run of a test.
    QStringList statuses;
};

// ---- Files ----

TEST_F(RecorderImportTest, AMovieBecomesAMeetingWithTranscriptAndNote)
{
    const QString film = movie(QStringLiteral("riunione.mov"));
    // Queued before the import starts, because the note is requested while run() is still waiting.
    provider.enqueue(noteReply(QStringLiteral("# Budget\n## Azioni\n- Preparare le cifre\n")));

    EXPECT_TRUE(run(model->importAudio(film)));
    const std::optional<Meeting> meeting = onlyMeeting();
    ASSERT_TRUE(meeting.has_value());
    EXPECT_EQ(meeting->title, u"riunione");
    EXPECT_EQ(model->lastFinalizedID(), meeting->id);
    // The order matters: the general import text comes first, then the one for the sound track of
    // a film. Later texts are left open here, and the last one is checked on its own.
    EXPECT_EQ(statuses.mid(0, 2),
        (QStringList{QStringLiteral("Importazione e conversione dell'audio…"),
            QStringLiteral("Estrazione dell'audio dal video…")}));
    EXPECT_EQ(model->status(), u"✅ Note pronte.");
    const QString folder = meeting->folder;
    // Samples divided by the rate give seconds: 3 seconds are 48000 samples, and the tolerance of
    // 0.1 allows 1600 either way. AAC works in whole frames, so an exact length cannot be
    // expected.
    EXPECT_NEAR(double(AudioTestKit::readMono16k(folder + QStringLiteral("/mixed_16k.wav")).size()) / 16000, 3.0, 0.1);
    EXPECT_TRUE(FileIO::readText(folder + QStringLiteral("/transcript.txt")).text.startsWith(u"Buongiorno a tutti"));
    EXPECT_TRUE(FileIO::readText(folder + QStringLiteral("/notes.md")).text.startsWith(u"# Budget"));
    // The extracted track is gone again; the chosen film stays.
    EXPECT_TRUE(entries(mediaCache()).isEmpty()) << entries(mediaCache()).join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(film));
    EXPECT_FALSE(model->isBusy());
}

// The two outcomes differ in what importAudio() returns. A busy controller gives false because the
// import is not taken on; a file that cannot be decoded gives true, and its failure is told
// through the error text, the status and a notification.
TEST_F(RecorderImportTest, ABusyControllerRefusesAndAnUndecodableFileLeavesNoMeeting)
{
    const QString wav = tempPath(QStringLiteral("chiamata.wav"));
    AudioTestKit::writeToneWav(wav, PcmFormat::int16(16000, 1), 1, 440, 0.5);
    // The flag alone makes the controller count as busy; no capture is started in this test.
    model->setIsLiveSession(true);
    EXPECT_FALSE(run(model->importAudio(wav)));
    EXPECT_EQ(model->importError(), RecorderModel::busyImportText());
    EXPECT_TRUE(folders().isEmpty());
    model->setIsLiveSession(false);
    // Clears the busy text, so that the non-empty error checked after the second import can only
    // come from the failed decoding.
    model->setImportError({});

    const QString broken = tempPath(QStringLiteral("rotto.mp3"));
    // One byte value repeated never forms the sync pattern that opens an MP3 frame, so only the
    // suffix suggests audio.
    writeFile(broken, QByteArray(4096, '\x5a'));
    EXPECT_TRUE(run(model->importAudio(broken)));
    EXPECT_TRUE(folders().isEmpty());
    // The store is asked as well as the disk, since a meeting could be gone from one and still be
    // listed by the other.
    EXPECT_TRUE(MeetingStore::shared().meetings().isEmpty());
    EXPECT_FALSE(model->importError().isEmpty());
    EXPECT_EQ(model->status(), u"⚠️ Importazione non riuscita: " + model->importError());
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Norvane · Importazione non riuscita")});
    EXPECT_EQ(notifier.posted.first().second,
        u"Non sono riuscito a importare «rotto.mp3». Verifica che sia un file audio valido.");
    EXPECT_TRUE(model->lastFinalizedID().isEmpty());
    EXPECT_FALSE(model->isBusy());
}

// ---- Links ----

TEST_F(RecorderImportTest, ALinkIsDownloadedImportedAndItsFolderRemoved)
{
    const QString wav = tempPath(QStringLiteral("src.wav"));
    AudioTestKit::writeToneWav(wav, PcmFormat::int16(16000, 1), 2, 440, 0.5);
    HttpTestServer media;
    ASSERT_TRUE(media.start());
    media.route("GET", QStringLiteral("/share/intervista.wav"), Reply::bytes(readFile(wav), "audio/wav"));
    MediaLink::Options options;
    options.root = tempPath(QStringLiteral("downloads"));
    // Ample for the file served here: 2 seconds of mono 16-bit sound at 16 kHz are 64000 bytes
    // plus the header.
    options.limit = 10 * MediaLink::mebibyte;
    model->setLinkOptions(options);
    provider.enqueue(noteReply(QStringLiteral("# Intervista")));

    QUrl url = media.baseUrl();
    url.setPath(QStringLiteral("/share/intervista.wav"));
    // The blanks and the line break imitate a pasted address; the import has to accept it
    // regardless.
    run(model->importAudioFromLink(QStringLiteral("  ") + url.toString() + QStringLiteral("\n")));
    ASSERT_TRUE(statuses.contains(QStringLiteral("Scarico il file…")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Scarico il file… 100%")));
    const std::optional<Meeting> meeting = onlyMeeting();
    ASSERT_TRUE(meeting.has_value());
    // The title is the last part of the link's path without its suffix: "/share/intervista.wav"
    // gives "intervista".
    EXPECT_EQ(meeting->title, u"intervista");
    EXPECT_EQ(model->lastFinalizedID(), meeting->id);
    EXPECT_TRUE(entries(options.root).isEmpty()) << entries(options.root).join(u' ').toStdString();

    // A refused download: the reason, no notification, nothing left behind.
    notifier.posted.clear();
    url.setPath(QStringLiteral("/page.html"));
    media.route("GET", QStringLiteral("/page.html"), Reply::html("<html></html>"));
    run(model->importAudioFromLink(url.toString()));
    // The text names the host of the link, which here is the test server's own loopback address.
    const QString reason = u"Questo link porta a una pagina di 127.0.0.1, non a un file. Vanno bene i link di "
                           u"condivisione di Drive e Dropbox, o l'indirizzo diretto di un file (mp3, m4a, mp4…)."_qs;
    EXPECT_EQ(model->status(), u"⚠️ Importazione non riuscita: " + reason);
    EXPECT_EQ(model->importError(), reason);
    EXPECT_TRUE(notifier.posted.isEmpty());
    // The refusal has to release the session, or the next import would be turned away as busy.
    EXPECT_FALSE(model->isLiveSession());
    EXPECT_TRUE(entries(options.root).isEmpty());

    // Not a web address at all.
    run(model->importAudioFromLink(QStringLiteral("riunione")));
    // Unlike the refused download, this message has no "Importazione non riuscita" in front.
    EXPECT_EQ(model->status(),
        u"⚠️ Questo non sembra un indirizzo web. Incolla il link diretto a un file audio o video.");
}

// ---- Recovery ----

TEST_F(RecorderImportTest, InterruptedSessionsAreCompletedFromWhateverAudioIsLeft)
{
    // A microphone-only session: the one track becomes the mix.
    const QString micOnly = makeMeetingFolder(root(), QStringLiteral("2026-03-01_09-00-00"));
    // The track is float at 48 kHz, while the mix is read back at 16 kHz: the 2 seconds checked
    // below are about 32000 samples, so the recovery also converts.
    AudioTestKit::writeToneWav(micOnly + QStringLiteral("/mic.wav"), PcmFormat::float32(48000, 1), 2, 440, 0.5);
    provider.enqueue(noteReply(QStringLiteral("# Ripresa")));
    run(model->recover(micOnly));
    EXPECT_EQ(model->lastFinalizedID(), u"2026-03-01_09-00-00");
    EXPECT_NEAR(double(AudioTestKit::readMono16k(micOnly + QStringLiteral("/mixed_16k.wav")).size()) / 16000, 2.0, 0.1);
    EXPECT_TRUE(model->recoverError().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(micOnly + QStringLiteral("/mic.wav"))); // the pipeline's clean-up
    EXPECT_EQ(statuses.first(), u"Recupero una registrazione interrotta…");

    // A mix on disk is used as it is: damaged raw tracks beside it are never read.
    const QString mixed = makeMeetingFolder(root(),
        QStringLiteral("2026-03-01_10-00-00"),
        {{QStringLiteral("system.wav"), "not audio"}});
    AudioTestKit::writeToneWav(mixed + QStringLiteral("/mixed_16k.wav"), PcmFormat::int16(16000, 1), 2, 440, 0.5);
    provider.enqueue(noteReply(QStringLiteral("# Ripresa")));
    run(model->recover(mixed));
    // The id has moved on from the first recovery, which shows that this session too was carried
    // to its end.
    EXPECT_EQ(model->lastFinalizedID(), u"2026-03-01_10-00-00");
    EXPECT_TRUE(model->recoverError().isEmpty());

    // No audio at all.
    const QString empty = makeMeetingFolder(root(), QStringLiteral("2026-03-01_11-00-00"));
    // The check below compares the whole list of titles, so notices from the earlier recoveries
    // must not be in it.
    notifier.posted.clear();
    run(model->recover(empty));
    EXPECT_EQ(model->recoverError(), u"Recupero non riuscito: audio non trovato.");
    EXPECT_EQ(model->status(), u"⚠️ Recupero non riuscito: audio non trovato.");
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Norvane · Recupero non riuscito")});
    EXPECT_FALSE(model->isBusy());

    // Busy: nothing at all.
    model->setIsTranscribing(true);
    // The empty folder left its error text in the model. With it cleared, an empty text after the
    // next call shows that a busy controller writes none.
    model->setRecoverError({});
    run(model->recover(micOnly));
    EXPECT_TRUE(model->recoverError().isEmpty());
    model->setIsTranscribing(false);
}

// Recovery gets as far as the mix and then the engine fails. The failure belongs to the pipeline,
// so the model shows the pipeline's text in its status and ties it to the meeting, and leaves its
// own recovery error empty.
TEST_F(RecorderImportTest, AFailedTranscriptionIsThePipelinesToReport)
{
    // Takes the place of the pipeline attached in SetUp(): this engine prints the given text and
    // exits with code 1.
    attachPipeline("whisper failed\n", 1);
    const QString folder = makeMeetingFolder(root(), QStringLiteral("2026-03-01_12-00-00"));
    AudioTestKit::writeToneWav(folder + QStringLiteral("/mic.wav"), PcmFormat::float32(48000, 1), 1, 440, 0.5);
    run(model->recover(folder));
    ASSERT_TRUE(pipeline->transcribeFailure().has_value());
    // The meeting's page tells it, once: no window alert titled as a failed recovery.
    EXPECT_TRUE(model->recoverError().isEmpty());
    EXPECT_EQ(model->status(), u"⚠️ " + *pipeline->transcribeFailure());
    ASSERT_TRUE(model->transcribeFailure());
    // The id is the name of the meeting's folder, which lets a page tell whether the failure is
    // its own.
    EXPECT_EQ(model->transcribeFailure()->meetingID, QStringLiteral("2026-03-01_12-00-00"));
    EXPECT_FALSE(titles().contains(QStringLiteral("Norvane · Recupero non riuscito")));
    EXPECT_TRUE(model->lastFinalizedID().isEmpty());
    // Everything stays for the next attempt.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/mic.wav")));
    // The mix was written before the engine failed, and another recovery can use it as it is. The
    // microphone track is still there too, whereas a recovery that succeeds clears it away.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/mixed_16k.wav")));
}

// ---- Regeneration ----

TEST_F(RecorderImportTest, NotesAreRegeneratedWithTheChosenTemplate)
{
    // The old note serves as a marker: its text shows after each step whether the file was
    // replaced.
    const QString folder
        = makeMeetingFolder(root(), QStringLiteral("2026-03-01_13-00-00"), {{QStringLiteral("notes.md"), "# Vecchia"}});
    const QString transcript = QStringLiteral("Buongiorno a tutti, oggi parliamo del budget");

    // An empty transcript: nothing, not even the status line.
    const QString before = model->status();
    run(model->regenerateNotes({}, folder, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(model->status(), before);
    // The unchanged status could also hide a request that went unanswered, so the server's count
    // is checked too.
    EXPECT_EQ(provider.requestCount(), 0);

    // No reply is queued for this step, so the call has to end on the missing key. The key is put
    // back afterwards for the requests that follow.
    key.reset();
    run(model->regenerateNotes(transcript, folder, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(model->status(),
        u"⚠️ Manca la chiave API di OpenAI: aggiungila in Impostazioni ▸ Intelligenza Artificiale.");
    // The page of the meeting says it too, with the way to the settings.
    const QString id = QFileInfo(folder).fileName();
    ASSERT_TRUE(model->noteFailure(id).has_value());
    EXPECT_EQ(model->noteFailure(id)->remedy, AIService::Remedy::settings);
    key = QStringLiteral("sk-test");

    provider.enqueue(Reply::json(R"({"error":{"message":"no"}})", 500));
    run(model->regenerateNotes(transcript, folder, std::nullopt, QStringLiteral("generale"), SummaryDetail::sintetico));
    EXPECT_TRUE(model->status().startsWith(u"⚠️ "));
    EXPECT_FALSE(model->isGeneratingNotes());
    // Compared byte for byte: a failed request must leave the note as it was, with nothing cut off
    // or added.
    EXPECT_EQ(FileIO::readData(folder + QStringLiteral("/notes.md")).data, "# Vecchia");

    provider.enqueue(noteReply(QStringLiteral("# Nuova")));
    QStringList generating;
    // Connected only now, so the changes caused by the failed request are not in the list and
    // exactly one "on" and one "off" are expected.
    QObject::connect(model.get(), &RecorderModel::isGeneratingNotesChanged, model.get(), [&] {
        generating.append(model->isGeneratingNotes() ? QStringLiteral("on") : QStringLiteral("off"));
    });
    run(model->regenerateNotes(transcript,
        folder,
        QStringLiteral("appunti"),
        QStringLiteral("generale"),
        SummaryDetail::dettagliato));
    EXPECT_EQ(model->status(), u"✅ Note aggiornate.");
    EXPECT_EQ(generating, (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
    EXPECT_TRUE(FileIO::readText(folder + QStringLiteral("/notes.md")).text.startsWith(u"# Nuova"));
    EXPECT_TRUE(model->notes().isEmpty()); // regeneration leaves the session's note alone
}

// "Rigenera il riassunto" against the provider as it fails: each failure is kept for the
// meeting's page with what to do, the old note stays; a reply that never comes holds up no
// recording and ends the moment it is cancelled, with no failure to tell.
TEST_F(RecorderImportTest, ANoteRequestThatFailsIsToldOnItsMeetingAndOneThatHangsIsCancelled)
{
    using Remedy = AIService::Remedy;
    using O = RecorderModel::Operation;
    const QString folder
        = makeMeetingFolder(root(), QStringLiteral("2026-03-01_14-00-00"), {{QStringLiteral("notes.md"), "# Vecchia"}});
    const QString id = QFileInfo(folder).fileName();
    const QString transcript = QStringLiteral("Buongiorno a tutti, oggi parliamo del budget");
    // One way for the provider to fail, with the message and remedy expected on the meeting. The
    // status line is expected to be the same message after a warning sign.
    struct Case {
        const char *name;
        Reply reply;
        QString message;
        Remedy remedy;
    };
    // The rejected key alone leads to the settings; the rate limit, the overload and the dropped
    // connection are to be tried again.
    const Case cases[] = {
        {"bad key",
            Reply::json(
                R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error","code":"invalid_api_key"}})",
                401),
            u"La chiave di OpenAI non è valida: controllala in Impostazioni ▸ Intelligenza Artificiale."_qs,
            Remedy::settings},
        {"rate limit",
            Reply::json(R"({"error":{"message":"Rate limit reached","type":"requests","code":"rate_limit_exceeded"}})",
                429),
            u"Troppe richieste: OpenAI chiede di aspettare. Riprova fra un minuto."_qs,
            Remedy::retry},
        {"overloaded",
            Reply::json(R"({"error":{"message":"Overloaded"}})", 529),
            u"OpenAI è sovraccarico in questo momento: riprova fra qualche minuto."_qs,
            Remedy::retry},
        {"dropped",
            Reply::dropped(),
            u"La connessione con OpenAI si è interrotta prima della risposta: controlla la rete e riprova."_qs,
            Remedy::retry},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A handler, unlike a single queued reply, answers however many requests arrive, so the
        // outcome does not depend on whether the client repeats one.
        provider.setHandler([reply = c.reply](const HttpTestServer::Request &) { return reply; });
        run(model->regenerateNotes(transcript, folder, std::nullopt, std::nullopt, std::nullopt));
        // All cases use the same meeting, so each failure has to take the place of the one before;
        // the differing messages would show a stale one.
        ASSERT_TRUE(model->noteFailure(id).has_value());
        EXPECT_EQ(model->noteFailure(id)->message, c.message);
        EXPECT_EQ(model->noteFailure(id)->remedy, c.remedy);
        EXPECT_EQ(model->status(), u"⚠️ " + c.message);
        EXPECT_FALSE(model->isGeneratingNotesFor(id));
        EXPECT_EQ(FileIO::readData(folder + QStringLiteral("/notes.md")).data, "# Vecchia");
    }

    // Never answered: recording may start meanwhile; "Annulla" ends it with nothing to tell.
    Reply never = noteReply(QStringLiteral("# Tardi"));
    // Ten minutes, far beyond the waits below, so the task cannot end because a reply came.
    never.delay = 600s;
    provider.setHandler([never](const HttpTestServer::Request &) { return never; });
    // The server has already counted the requests of the cases above, so the new one is recognised
    // as one more than this.
    const int sent = provider.requestCount();
    bool done = false;
    // Started without run(), which would wait for the end: the checks below need the request while
    // it is still open.
    auto regenerate = [&]() -> QCoro::Task<> {
        co_await model->regenerateNotes(transcript, folder, std::nullopt, std::nullopt, std::nullopt);
        done = true;
    };
    QCoro::Task<> running = regenerate();
    // Cancelling makes sense only once the request has reached the server; before that, the test
    // might stop a task that had sent nothing.
    ASSERT_TRUE(waitUntil([&] { return provider.requestCount() == sent + 1; }));
    EXPECT_TRUE(model->isGeneratingNotesFor(id));
    EXPECT_FALSE(model->noteFailure(id).has_value()) << "a new request clears the last failure";
    // Each of these leads to a recording, and an open note request must block none of them. The
    // enum's key is printed so that a failure names the operation.
    for (const O operation : {O::toggle, O::startRecording, O::start, O::autoBegin, O::handleCallDetected})
        EXPECT_TRUE(model->mayProceed(operation)) << QMetaEnum::fromType<O>().valueToKey(int(operation));
    EXPECT_TRUE(model->cancelNotes(id));
    // The limit of 5 seconds against a reply due after 600 shows that the cancellation itself ends
    // the task.
    ASSERT_TRUE(waitUntil([&] { return done; }, 5s));
    EXPECT_FALSE(model->isGeneratingNotesFor(id));
    // A cancellation is the user's own choice and leaves no failure behind, unlike the dropped
    // connection above.
    EXPECT_FALSE(model->noteFailure(id).has_value());
    EXPECT_FALSE(model->cancelNotes(id)) << "nothing left to cancel";
    EXPECT_EQ(FileIO::readData(folder + QStringLiteral("/notes.md")).data, "# Vecchia");
    provider.setHandler({});
}

} // namespace
