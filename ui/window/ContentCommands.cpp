#include "ui/window/ContentCommands.h"

#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/base/Defaults.h"
#include "Core/base/TextKit.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/CalEvent.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "maintenance/WhatsNew.h"
#include "ui/window/ContentContext.h"
#include "ui/window/ContentRouting.h"
#include "ui/window/ContentSheets.h"
#include "ui/window/WindowKeys.h"

#include <QCoro/QCoroFuture>

namespace {

// Each runs on its own after the caller has returned; only what it holds survives the waits.
QCoro::Task<void> importLink(QPointer<RecorderModel> recorder, QString link)
{
    if (recorder)
        co_await recorder->importAudioFromLink(std::move(link));
}

QCoro::Task<void> importPath(QPointer<RecorderModel> recorder, QString path)
{
    // The result is not needed: a finished import selects its meeting, a failed one alerts.
    if (recorder)
        (void)co_await recorder->importAudio(std::move(path));
}

} // namespace

ContentCommands::ContentCommands(const ContentContext &context,
    ContentRouting &routing,
    ContentSheets &sheets,
    AskAllModel &askAll,
    CompareModel &compare,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_routing(routing)
    , m_sheets(sheets)
    , m_askAll(askAll)
    , m_compare(compare)
{
    connect(&m_context, &ContentContext::recorderChanged, this, &ContentCommands::followRecorder);
    followRecorder();
}

void ContentCommands::followRecorder()
{
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = m_context.recorder();
    m_wasLive = m_context.isLiveSession();
    if (m_followed) {
        connect(m_followed, &RecorderModel::isLiveSessionChanged, this, &ContentCommands::onLiveSessionChanged);
        connect(m_followed, &RecorderModel::sessionFinalized, this, &ContentCommands::onSessionFinalized);
    }
}

void ContentCommands::askAcrossAll(const QString &question)
{
    if (!question.isEmpty()) {
        m_askAll.setQuestion(question);
        m_askAll.setAutorun(true);
    }
    m_routing.openSection(Selection::Kind::askAll);
}

void ContentCommands::recordEvent(const CalEvent &event)
{
    std::optional<QString> link;
    if (event.meetingURL)
        link = event.meetingURL->toString();
    recordEvent(event.title, event.id, link.value_or(QString()));
}

void ContentCommands::recordEvent(const QString &title, const QString &eventID, const QString &meetingURL)
{
    const auto draft = m_context.store().draftForRecording(title,
        eventID.isEmpty() ? std::nullopt : std::optional(eventID),
        meetingURL.isEmpty() ? std::nullopt : std::optional(meetingURL));
    if (!draft)
        return; // the store has logged why
    m_routing.openMeeting(draft->id);
    if (m_context.recorder())
        m_context.recorder()->startRecording(*draft);
}

void ContentCommands::compareWith(const QString &meetingID)
{
    if (!m_context.findMeeting(meetingID))
        return;
    m_compare.setIdA(meetingID);
    // The same meeting twice compares nothing: the second is chosen on the page.
    if (m_compare.idB() == meetingID)
        m_compare.setIdB(std::nullopt);
    m_routing.openSection(Selection::Kind::compare);
}

void ContentCommands::reloadStore()
{
    m_context.store().reload();
    m_context.store().reloadDecisions();
}

void ContentCommands::appeared()
{
    // At start the library is read on a worker thread: the view takes what that publishes
    // rather than reading it all again here.
    const bool loading = m_context.store().isFirstLoadRunning();
    if (!loading)
        reloadStore();
    if (m_context.calendar())
        m_context.calendar()->loadIfAuthorized();
    Defaults &defaults = Defaults::shared();
    if (const auto id = defaults.string(WindowKeys::openNote.name())) {
        if (m_context.findMeeting(*id)) {
            m_routing.openMeeting(*id);
        } else if (loading) {
            // Opened once the library is there, unless the user has chosen something meanwhile.
            connect(
                &m_context.store(),
                &MeetingStore::meetingsReloaded,
                this,
                [this, id = *id] {
                    if (m_routing.sel() == Selection() && m_context.findMeeting(id))
                        m_routing.openMeeting(id);
                },
                Qt::SingleShotConnection);
        }
    }
    Q_EMIT shown();
    // The news wait until the onboarding is done, and never show beside it.
    if (!defaults.boolean(WindowKeys::didCompleteOnboarding.name()).value_or(false))
        m_sheets.setShowOnboarding(true);
    else if (!m_sheets.showOnboarding() && WhatsNew::shouldShow())
        m_sheets.setShowWhatsNew(true);
    m_sheets.refreshInterrupted();
}

void ContentCommands::becameActive()
{
    if (m_context.calendar())
        m_context.calendar()->loadIfAuthorized();
    (void)reloadIfChanged();
    requestSyncPass();
    m_sheets.refreshInterruptedIfRootChanged();
}

QCoro::Task<void> ContentCommands::reloadIfChanged()
{
    // A reload of an unchanged library reads nothing again but still stats every folder: the
    // look runs on the thread pool, and what changed outside while the window was away comes in
    // through a reload on a worker, without holding the window up. The withdrawals of web copies
    // a reload would retry are retried either way.
    const QPointer<ContentCommands> self(this);
    const QPointer<MeetingStore> store(&m_context.store());
    store->retryPendingUnpublish();
    QFuture<bool> look = store->libraryChangedOffThread();
    const bool changed = co_await look;
    if (self && store && changed)
        store->reloadInBackground(true);
}

void ContentCommands::requestSyncPass()
{
    // Not awaited: the engine decides whether the pass runs now, later or after the one running.
    // With sync switched off there is no engine to start.
    if (m_context.syncEngine() && SyncEngine::isEnabledByUser())
        m_context.syncEngine()->syncNow();
}

void ContentCommands::onSessionFinalized(const QString &meetingID)
{
    reloadStore(); // the new note's decisions count at once
    if (!meetingID.isEmpty())
        m_routing.openMeeting(meetingID);
}

void ContentCommands::onLiveSessionChanged()
{
    const bool live = m_context.isLiveSession();
    const bool ended = m_wasLive && !live;
    m_wasLive = live;
    if (ended) {
        // The stopped meeting's folder is listed now, so its page (transcribing) shows at once
        // rather than the empty page until the note is finalised.
        m_context.store().reload();
        m_sheets.refreshInterrupted();
    }
}

void ContentCommands::refresh()
{
    m_context.store().reload();
    if (m_context.calendar())
        m_context.calendar()->loadIfAuthorized();
    requestSyncPass();
}

void ContentCommands::createFolder()
{
    const QString name = TextKit::trimWhitespaceAndNewlines(m_sheets.newFolderName());
    if (name.isEmpty())
        return;
    // The store ignores a name a project already has, in any letter case; the sheet closes anyway.
    (void)m_context.store().createFolder(name);
    m_sheets.setShowNewFolder(false);
}

bool ContentCommands::createNote()
{
    const QString title = TextKit::trimWhitespaceAndNewlines(m_sheets.newNoteTitle());
    if (title.isEmpty())
        return false;
    std::expected<Meeting, StoreError> draft;
    {
        // The draft and its project cost one reload together.
        MeetingStore::Batch batch(m_context.store());
        draft = m_context.store().newDraft(title);
        if (draft && !m_sheets.newNoteFolder().isEmpty())
            (void)m_context.store().assign(*draft, m_sheets.newNoteFolder());
    }
    if (!draft)
        return false; // the store has logged why; the sheet keeps the title for another try
    m_sheets.setShowNewNote(false);
    m_routing.openMeeting(draft->id);
    return true;
}

void ContentCommands::startLinkImport()
{
    const QString link = TextKit::trimWhitespaceAndNewlines(m_sheets.linkToImport());
    if (link.isEmpty())
        return;
    m_sheets.setShowLinkImport(false);
    m_sheets.setLinkToImport({});
    // The recorder checks the link and reports on its status line and through its import error.
    (void)importLink(m_context.recorder(), link);
}

void ContentCommands::importFile(const QUrl &file)
{
    if (!file.isLocalFile() || file.toLocalFile().isEmpty())
        return;
    (void)importPath(m_context.recorder(), file.toLocalFile());
}
