#include "tests/ui/screens/FailureScreens.h"

#include "Core/ai/AIEndpoints.h"
#include "Core/ai/AIManager.h"
#include "Core/ai/AIService.h"
#include "Core/ai/SecretFileStore.h"
#include "Core/ai/SecretStore.h"
#include "Core/ai/questions/AskAllModel.h"
#include "Core/base/Clock.h"
#include "Core/base/FileIO.h"
#include "Core/base/Json.h"
#include "Core/files/Storage.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "tests/support/FakeRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ManualTimers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>

namespace {

const QString s_meeting = QStringLiteral("2026-03-20_10-00-00");
const QString s_untranscribed = QStringLiteral("2026-03-21_10-00-00");
const QString s_project = QStringLiteral("Delta");

// What Anthropic answers, chosen by a mark in the request: "[401]", "[429]", "[529]", "[drop]"
// or "[hang]" (an answer held for minutes); anything else is a plain reply.
HttpTestServer::Reply anthropicAnswer(const HttpTestServer::Request &request)
{
    const QByteArray body = request.body;
    const auto error = [](const char *type, const char *message, int status) {
        return HttpTestServer::Reply::json(Json::write(QJsonObject{{u"type"_qs, u"error"_qs},
                                               {u"error"_qs,
                                                   QJsonObject{{u"type"_qs, QString::fromLatin1(type)},
                                                       {u"message"_qs, QString::fromLatin1(message)}}}}),
            status);
    };
    if (body.contains("[401]"))
        return error("authentication_error", "invalid x-api-key", 401);
    if (body.contains("[429]"))
        return error("rate_limit_error", "Number of request tokens has exceeded your per-minute rate limit", 429);
    if (body.contains("[529]"))
        return error("overloaded_error", "Overloaded", 529);
    if (body.contains("[drop]"))
        return HttpTestServer::Reply::dropped();
    const HttpTestServer::Reply text = HttpTestServer::Reply::json(Json::write(
        QJsonObject{{u"content"_qs, QJsonArray{QJsonObject{{u"type"_qs, u"text"_qs}, {u"text"_qs, u"Va bene."_qs}}}},
            {u"stop_reason"_qs, u"end_turn"_qs}}));
    if (body.contains("[hang]")) {
        HttpTestServer::Reply held = text;
        held.delay = std::chrono::minutes(5);
        return held;
    }
    return text;
}

// Anthropic with a key, on loopback; a recorder of the screens' own; a recorded meeting whose
// note, questions, follow-ups and self-review go to that provider; a project to synthesise.
struct World {
    ManualClock clock{QDateTime(QDate(2026, 3, 21), QTime(9, 30), Qt::UTC)};
    ManualTimers timers{clock};
    FakeRecorder recorder{clock, timers};
    HttpTestServer server;
    QTemporaryDir keys;
    AskAllModel ask;

    World()
    {
        (void)server.start();
        server.setHandler(anthropicAnswer);
    }

    static World &shared()
    {
        static World world;
        return world;
    }

    void install(bool serviceAvailable = true)
    {
        (void)AIEndpoints::setBaseUrlForTests(server.baseUrl());
        (void)FileIO::writeText(keys.filePath(u"machine-id"_qs), u"0123456789abcdef0123456789abcdef\n"_qs);
        SecretStore::setBackend(
            std::make_unique<SecretFileStore>(keys.filePath(u"keys"_qs), keys.filePath(u"machine-id"_qs)));
        AIManager &ai = AIManager::shared();
        ai.setServiceAvailable(serviceAvailable);
        (void)ai.saveKey(u"sk-ant-screens"_qs, AIProvider::anthropic);
        ai.setProvider(AIProvider::anthropic);
        RecorderModel::setShared(recorder.model.get());
        recorder.model->setApiKeyConfigured(true);
        for (const QString &id : recorder.model->generatingMeetingIDs())
            recorder.model->endNotes(id);
        recorder.model->dismissNoteFailure(s_meeting);

        const QDir root(Storage::recordingsDirectory());
        const auto write = [&](const QString &id, const QString &file, const QString &text) {
            root.mkpath(id);
            (void)FileIO::writeText(root.filePath(id + u'/' + file), text);
        };
        write(s_meeting,
            u"meta.json"_qs,
            uR"({"title":"Revisione con il fornitore","folder":"Delta","duration":1800})"_qs);
        write(s_meeting, u"notes.md"_qs, u"# Revisione\n\n## Decisioni\n- Consegne il martedì\n"_qs);
        write(s_meeting, u"transcript.txt"_qs, u"Anna presenta le consegne. Marco conferma il martedì.\n"_qs);
        write(s_meeting,
            u"transcript.json"_qs,
            uR"([{"start":2.0,"end":6.0,"text":"Partiamo dalle consegne [drop]","speaker":"me"}])"_qs);
        // The mark in the title as well: the project's digest, which the synthesis asks with, lists
        // every meeting's title whatever the store has read of its decisions yet.
        write(u"2026-03-19_10-00-00"_qs, u"meta.json"_qs, uR"({"title":"Primo incontro [529]","folder":"Delta"})"_qs);
        write(u"2026-03-19_10-00-00"_qs,
            u"notes.md"_qs,
            u"# Primo incontro\n\n## Decisioni\n- Fornitore confermato [529]\n"_qs);
        // A recording whose model file was a broken download: its reason is kept in its folder.
        write(s_untranscribed, u"meta.json"_qs, uR"({"title":"Riunione di reparto","duration":1500})"_qs);
        (void)FileIO::writeData(root.filePath(s_untranscribed + u"/mixed_16k.wav"_qs),
            QByteArray("RIFF") + QByteArray(40, '\0'));
        write(s_untranscribed,
            u"transcription-failure.json"_qs,
            uR"({"kind":"modelInvalid","status":3,"file":")"_qs + QDir::homePath()
                + uR"(/.local/share/Norvane/models/ggml-large-v3-turbo-q5_0.bin"})"_qs);
        MeetingStore::shared().reload();
    }

    // The note of the meeting asked for anew, refused with what Anthropic says of a bad key.
    void refusedNote()
    {
        install();
        const AIService::Result refused = AIService::readReply(AIProvider::anthropic,
            401,
            R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})");
        AIService::AIError error = refused.error();
        error.provider = AIProvider::anthropic;
        recorder.model->setNoteFailure(s_meeting, RecorderModel::NoteFailure{error.message(), error.remedy()});
    }
};

QVariantMap meetingPage(const QString &id, const QString &action)
{
    return {{u"meeting"_qs, id}, {u"action"_qs, action}};
}

} // namespace

QList<ScreenView> FailureScreens::insertBefore(const QList<ScreenView> &listed, const QString &before)
{
    const QString page = QStringLiteral("qrc:/failure-screens/FailureMeetingScreen.qml");
    const QString settingsView = QStringLiteral("qrc:/qt/qml/Norvane/Settings/SettingsView.qml");
    const QString ask = QStringLiteral("qrc:/across-screens/PageScreen.qml");
    World &world = World::shared();
    const QList<ScreenView> failures = {
        {u"fail-note-401"_qs,
            page,
            QSize(900, 640),
            [] { World::shared().refusedNote(); },
            {TextSize::Medium},
            meetingPage(s_meeting, u"ai"_qs),
            {{u"aiFailureText"_qs, u"text"_qs, u"La chiave di Anthropic non è valida"_qs},
                {u"aiFailureSettings"_qs, u"text"_qs, u"Apri le impostazioni AI"_qs}}},
        {u"fail-note-writing"_qs,
            page,
            QSize(900, 560),
            [] {
                World::shared().install();
                (void)World::shared().recorder.model->beginNotes(s_meeting);
            },
            {TextSize::Medium},
            meetingPage(s_meeting, u"ai"_qs),
            {{u"aiBannerText"_qs, u"text"_qs, u"Sto leggendo l'incontro"_qs},
                {u"aiBannerCancel"_qs, u"text"_qs, u"Annulla"_qs}}},
        {u"fail-ask-429"_qs,
            page,
            QSize(900, 760),
            [] { World::shared().install(); },
            {TextSize::Medium},
            meetingPage(s_meeting, u"ask-429"_qs),
            {{u"aiFailureText"_qs, u"text"_qs, u"Troppe richieste: Anthropic chiede di aspettare"_qs},
                {u"questionField"_qs, u"text"_qs, u"[429] Chi firma?"_qs}}},
        {u"fail-ask-hang"_qs,
            page,
            QSize(900, 760),
            [] { World::shared().install(); },
            {TextSize::Medium},
            meetingPage(s_meeting, u"ask-hang"_qs),
            {{u"cancelAskButton"_qs, u"text"_qs, u"Annulla"_qs}}},
        {u"fail-followup-529"_qs,
            page,
            QSize(900, 900),
            [] { World::shared().install(); },
            {TextSize::Medium},
            meetingPage(s_meeting, u"followup-529"_qs),
            {{u"aiFailureText"_qs, u"text"_qs, u"Anthropic è sovraccarico in questo momento"_qs}}},
        {u"fail-debrief-drop"_qs,
            page,
            QSize(900, 760),
            [] { World::shared().install(); },
            {TextSize::Medium},
            meetingPage(s_meeting, u"debrief"_qs),
            {{u"aiFailureText"_qs, u"text"_qs, u"La connessione con Anthropic si è interrotta"_qs}}},
        {u"fail-transcription-model"_qs,
            page,
            QSize(900, 560),
            [] { World::shared().install(); },
            {TextSize::Medium},
            meetingPage(s_untranscribed, u"ai"_qs),
            {{u"transcriptionFailedPanel"_qs, u"message"_qs, u"non è un modello Whisper valido"_qs},
                {u"transcriptionFailedPanel"_qs, u"message"_qs, u"~/.local/share/Norvane/models"_qs}}},
        {u"fail-project-synthesis"_qs,
            u"qrc:/failure-screens/SynthesisFailureScreen.qml"_qs,
            QSize(900, 900),
            [] { World::shared().install(); },
            {TextSize::Small},
            {{u"folder"_qs, s_project}},
            {{u"synthesisError"_qs, u"text"_qs, u"Anthropic è sovraccarico"_qs},
                {u"changesError"_qs, u"text"_qs, u"Anthropic è sovraccarico"_qs}}},
        {u"fail-ask-all-401"_qs,
            ask,
            QSize(900, 700),
            [&world] {
                world.install();
                world.ask.setChat({});
                world.ask.setError(std::nullopt);
                world.ask.setQuestion(u"[401] Quali consegne abbiamo deciso?"_qs);
                world.ask.ask(&MeetingStore::shared());
            },
            {TextSize::Small},
            {{u"page"_qs, QUrl(u"qrc:/qt/qml/Norvane/Projects/AskAllView.qml"_qs)},
                {u"pageProps"_qs,
                    QVariantMap{{u"model"_qs, QVariant::fromValue<QObject *>(&world.ask)},
                        {u"store"_qs, QVariant::fromValue<QObject *>(&MeetingStore::shared())}}}},
            {{u"aiFailureText"_qs, u"text"_qs, u"La chiave di Anthropic non è valida"_qs}}},
        // A build without the Norvane AI service: not offered, no provider chosen, the key in view.
        {u"fail-settings-ai-no-service"_qs,
            settingsView,
            QSize(900, 760),
            [] {
                World::shared().install(false);
                AIManager::shared().setProvider(AIProvider::norvane);
            },
            {TextSize::Small},
            {{u"initialSection"_qs, u"ai"_qs}},
            {{u"aiChoiceNote"_qs, u"text"_qs, u"non include un servizio AI"_qs}}},
        {u"fail-onboarding-ai-no-service"_qs,
            u"qrc:/maintenance-screens/OnboardingScreen.qml"_qs,
            QSize(600, 600),
            [] {
                World::shared().install(false);
                AIManager::shared().setProvider(AIProvider::norvane);
            },
            {TextSize::Medium},
            {{u"page"_qs, 3}},
            {{u"ownKeyOption"_qs, u"subtitle"_qs, u"non include un servizio AI"_qs}}},
        // Last: nothing answers as the sound server from here on.
        {u"fail-settings-recording-no-sound"_qs,
            settingsView,
            QSize(900, 1640),
            [] {
                World::shared().install();
                AIManager::shared().setServiceAvailable(true);
                static QTemporaryDir nowhere;
                qputenv("PULSE_SERVER", "unix:" + nowhere.filePath(u"native"_qs).toUtf8());
            },
            {TextSize::Small},
            {{u"initialSection"_qs, u"registrazione"_qs}},
            {{u"micPermissionButtonUnavailable"_qs, u"text"_qs, u"Nessun server audio"_qs}}},
    };
    QList<ScreenView> out;
    bool placed = false;
    for (const ScreenView &view : listed) {
        if (!placed && view.name == before) {
            out.append(failures);
            placed = true;
        }
        out.append(view);
    }
    if (!placed)
        out.append(failures);
    return out;
}
