/*
 * Fills a Diagnostics::Sources with functions, so a fact such as the provider or the number of
 * meetings is read when the report calls its source and not when the table is built. The lambdas
 * go to shared objects at that moment and hold no state, except the notifications one, which
 * carries the center's pointer. That source turns a callback into a coroutine through
 * askNotifications, with NotificationAnswer making sure a value comes out.
 */
#include "app/ProblemReportSources.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/AppVersion.h"
#include "Core/files/Storage.h"
#include "Core/recorder/PostRecordingPipeline.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/NotificationCenter.h"
#include "Core/store/MeetingStore.h"
#include "platform/permissions/Permissions.h"

#include <QDir>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>

namespace {

// Fulfils the answer when the center drops the callback without calling it, so the report
// never waits for good.
struct NotificationAnswer {
    std::shared_ptr<QPromise<PermissionState>> promise = std::make_shared<QPromise<PermissionState>>();
    bool given = false;

    void give(PermissionState state)
    {
        // The first answer wins. After the callback has given one, the destructor calls give()
        // again, and this check keeps it from finishing the promise twice.
        if (given)
            return;
        given = true;
        promise->addResult(state);
        promise->finish();
    }
    ~NotificationAnswer() { give(PermissionState::notDetermined); }
};

QCoro::Task<PermissionState> askNotifications(NotificationCenter *center)
{
    if (!center)
        co_return PermissionState::notDetermined;
    auto answer = std::make_shared<NotificationAnswer>();
    QFuture<PermissionState> future = answer->promise->future();
    answer->promise->start();
    QObject context;
    Permissions::notifications(*center, &context, [answer](PermissionState state) { answer->give(state); });
    // The callback must hold the last reference, so that its destruction runs ~NotificationAnswer.
    // If this frame kept its own across the co_await, a dropped callback would leave the future
    // unfinished and the coroutine waiting on it.
    answer.reset();
    co_return co_await future;
}

} // namespace

Diagnostics::Sources problemReportSources(NotificationCenter *center)
{
    Diagnostics::Sources sources;
    sources.version = [] { return AppVersion::current(); };
    sources.build = [] { return Diagnostics::buildName(); };
    sources.system = [] { return AppVersion::osDescription(); };
    sources.computer = [] { return Diagnostics::computerModel(); };
    sources.provider = [] { return AIManager::shared().provider(); };
    sources.model = [] { return AIManager::shared().model(); };
    sources.hasKey = [](AIProviders::AIProvider provider) { return AIManager::shared().hasKey(provider); };
    sources.microphone = &Permissions::microphone;
    sources.systemAudio = &Permissions::screenCapture;
    sources.calendars = &Permissions::calendars;
    sources.notifications = [center] { return askNotifications(center); };
    sources.storagePath = [] { return Storage::recordingsDirectory(); };
    sources.home = [] { return QDir::homePath(); };
    sources.cloudService = [] { return Storage::cloudFolderService().value_or(QString()); };
    sources.meetings = [] { return MeetingStore::shared().meetings().size(); };
    sources.autoRecord = [] {
        const RecorderModel *recorder = RecorderModel::shared();
        return recorder && recorder->autoRecordEnabled();
    };
    // Recorder, pipeline and engine may each be missing; the chain then ends in nullopt, the same
    // as an engine with nothing to report.
    sources.lastTranscription = []() -> std::optional<QString> {
        const RecorderModel *recorder = RecorderModel::shared();
        const PostRecordingPipeline *pipeline = recorder ? recorder->pipeline() : nullptr;
        const TranscriptionEngineChoice *engine = pipeline ? pipeline->services().engine : nullptr;
        return engine ? engine->lastTranscriptionReport() : std::nullopt;
    };
    return sources;
}
