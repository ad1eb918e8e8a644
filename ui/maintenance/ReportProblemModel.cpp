/*
 * Gathers a diagnostics text in the background and joins it to the user's description, for the
 * clipboard or a mail link. The first appeared() starts a coroutine that asks Diagnostics for the
 * report and stores it when it resumes; until then the model shows a waiting text. The facts come
 * from a process-wide set of sources, either installed through setSources() or built on the spot
 * without a notification center.
 */
#include "ui/maintenance/ReportProblemModel.h"

#include "Core/ai/AIManager.h"
#include "Core/ai/AppVersion.h"
#include "Core/files/Storage.h"
#include "Core/recorder/PostRecordingPipeline.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/NotificationCenter.h"
#include "Core/store/MeetingStore.h"
#include "app/shell/Permissions.h"
#include "maintenance/MailtoLink.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>

namespace {

// Empty until setSources() fills it; sources() reads it when a report starts, so a later change
// does not reach a report already under way.
std::optional<Diagnostics::Sources> &installed()
{
    static std::optional<Diagnostics::Sources> sources;
    return sources;
}

// Fulfils the answer when the center drops the callback without calling it, so the report
// never waits for good.
struct NotificationAnswer {
    std::shared_ptr<QPromise<PermissionState>> promise = std::make_shared<QPromise<PermissionState>>();
    bool given = false;

    // Only the first answer counts: the destructor comes through here too, and after a real answer
    // it must not finish the promise a second time.
    void give(PermissionState state)
    {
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
    // Lives in the coroutine's frame, so it stays valid while the answer is awaited and goes away
    // once the coroutine ends.
    QObject context;
    Permissions::notifications(*center, &context, [answer](PermissionState state) { answer->give(state); });
    // Leaves the callback holding the last reference. If this one stayed, the frame would keep the
    // answer alive while waiting for it, and the destructor's fallback could not run.
    answer.reset();
    co_return co_await future;
}

} // namespace

ReportProblemModel::ReportProblemModel(QObject *parent)
    : QObject(parent)
    , m_diagnostics(tr("Raccolgo le informazioni…"))
{
}

ReportProblemModel::~ReportProblemModel() = default;

void ReportProblemModel::setDesc(const QString &desc)
{
    if (desc == m_desc)
        return;
    m_desc = desc;
    Q_EMIT descChanged();
}

void ReportProblemModel::appeared()
{
    if (m_started)
        return;
    m_started = true;
    RecorderModel *recorder = RecorderModel::shared();
    (void)build(this, recorder ? recorder->status() : QString());
}

// Both parameters are taken by value because the coroutine outlives the call that started it; the
// guarded pointer turns null if the model is destroyed during the wait.
QCoro::Task<> ReportProblemModel::build(QPointer<ReportProblemModel> self, QString status)
{
    QString text = co_await Diagnostics::report(std::move(status), sources());
    // A sheet that closed meanwhile drops it.
    if (!self)
        co_return;
    self->m_diagnostics = std::move(text);
    Q_EMIT self->diagnosticsChanged();
}

QString ReportProblemModel::full() const
{
    // A description of spaces alone counts as empty and gets the placeholder.
    QString description = m_desc.trimmed();
    if (description.isEmpty())
        description = tr("(nessuna descrizione)");
    return tr("Descrizione:") + u'\n' + description + QStringLiteral("\n\n") + m_diagnostics;
}

void ReportProblemModel::copy()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(full());
    // Signals the first copy only; later ones just refresh the clipboard.
    if (!m_copied) {
        m_copied = true;
        Q_EMIT copiedChanged();
    }
}

void ReportProblemModel::sendEmail()
{
    const QUrl link
        = MailtoLink::make(MailtoLink::supportAddress(), QStringLiteral("Norvane · Segnalazione problema"), full());
    if (link.isValid())
        QDesktopServices::openUrl(link);
    Q_EMIT closeRequested();
}

// Fills in functions rather than values, so each fact is read when the report asks for it, not
// when the sources are put together.
Diagnostics::Sources ReportProblemModel::applicationSources(NotificationCenter *center)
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
    sources.screenCapture = &Permissions::screenCapture;
    sources.calendars = &Permissions::calendars;
    // The center lives as long as the application.
    sources.notifications = [center] { return askNotifications(center); };
    sources.storagePath = [] { return Storage::recordingsDirectory(); };
    sources.home = [] { return QDir::homePath(); };
    sources.iCloud = [] { return Storage::isUsingICloud(); };
    sources.meetings = [] { return MeetingStore::shared().meetings().size(); };
    sources.autoRecord = [] {
        const RecorderModel *recorder = RecorderModel::shared();
        return recorder && recorder->autoRecordEnabled();
    };
    // Any missing link in the chain from recorder to pipeline to engine means there is no report
    // to show.
    sources.lastTranscription = []() -> std::optional<QString> {
        const RecorderModel *recorder = RecorderModel::shared();
        const PostRecordingPipeline *pipeline = recorder ? recorder->pipeline() : nullptr;
        const TranscriptionEngineChoice *engine = pipeline ? pipeline->services().engine : nullptr;
        return engine ? engine->lastTranscriptionReport() : std::nullopt;
    };
    return sources;
}

void ReportProblemModel::setSources(Diagnostics::Sources sources)
{
    installed() = std::move(sources);
}

Diagnostics::Sources ReportProblemModel::sources()
{
    // Without a center the notification state is reported as notDetermined.
    return installed() ? *installed() : applicationSources(nullptr);
}
