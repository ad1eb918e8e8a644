#include "ui/window/ContentViewModel.h"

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
#include "ui/window/CallJoiner.h"
#include "ui/window/SectionCounts.h"
#include "ui/window/SelectionBarModel.h"
#include "ui/window/WindowKeys.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <QCoro/QCoroFuture>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

// The window's pages and sheets come from these modules too: a program that loads the window
// loads them.
Q_IMPORT_QML_PLUGIN(Norvane_ActionsPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_MaintenancePlugin)
// The pages the detail router shows beside the meeting page.
Q_IMPORT_QML_PLUGIN(Norvane_ProjectsPlugin)
Q_IMPORT_QML_PLUGIN(Norvane_HomePlugin)

namespace {

QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// The question's sources, set once by the composition root before the window loads.
std::function<QList<CalEvent>()> s_questionEvents;
const ProfileContext *s_questionProfile = nullptr;

} // namespace

void ContentViewModel::setQuestionSources(std::function<QList<CalEvent>()> events, const ProfileContext *profile)
{
    s_questionEvents = std::move(events);
    s_questionProfile = profile;
}

ContentViewModel::ContentViewModel(QObject *parent)
    : ContentViewModel(MeetingStore::shared(), RecorderModel::shared(), parent)
{
    m_calendar = &CalendarStore::shared();
    m_sync = &SyncEngine::shared();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                becameActive();
        });
    }
}

ContentViewModel::ContentViewModel(MeetingStore &store, RecorderModel *recorder, QObject *parent)
    : QObject(parent)
    , m_context(new ContentContext(store, this))
    , m_store(&store)
    , m_askAllModel(new AskAllModel(this))
    , m_compareModel(new CompareModel(this))
    , m_callJoiner(new CallJoiner(this))
    , m_selectionBar(new SelectionBarModel(*this))
    , m_routing(new ContentRouting(*m_context, this))
    , m_counts(new SectionCounts(store, *m_routing, this))
    , m_sheets(new ContentSheets(*m_context, *m_routing, this))
{
    m_askAllModel->setEventsSource(s_questionEvents);
    m_askAllModel->setProfile(s_questionProfile);
    connect(m_store, &MeetingStore::foldersChanged, this, &ContentViewModel::onFoldersChanged);
    setRecorder(recorder);
}

ContentViewModel::~ContentViewModel() = default;

template <typename T> void ContentViewModel::assign(T &field, const T &value, void (ContentViewModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(this->*changed)();
}

void ContentViewModel::setRecorder(RecorderModel *recorder)
{
    if (m_context->recorder() == recorder)
        return;
    if (RecorderModel *old = m_context->recorder())
        disconnect(old, nullptr, this, nullptr);
    // The parts that follow the recorder take it first: the pages route again.
    m_context->setRecorder(recorder);
    m_wasRecording = m_context->isRecording();
    m_wasLive = m_context->isLiveSession();
    if (recorder) {
        connect(recorder, &RecorderModel::isRecordingChanged, this, &ContentViewModel::onRecordingChanged);
        connect(recorder, &RecorderModel::isLiveSessionChanged, this, &ContentViewModel::onLiveSessionChanged);
        connect(recorder, &RecorderModel::sessionFinalized, this, &ContentViewModel::onSessionFinalized);
    }
    Q_EMIT recorderChanged();
}

// ---- The pages' callbacks

void ContentViewModel::askAcrossAll(const QString &question)
{
    if (!question.isEmpty()) {
        m_askAllModel->setQuestion(question);
        m_askAllModel->setAutorun(true);
    }
    m_routing->openSection(Selection::Kind::askAll);
}

void ContentViewModel::recordEvent(const CalEvent &event)
{
    std::optional<QString> link;
    if (event.meetingURL)
        link = event.meetingURL->toString();
    recordEvent(event.title, event.id, link.value_or(QString()));
}

void ContentViewModel::recordEvent(const QString &title, const QString &eventID, const QString &meetingURL)
{
    const auto draft = m_store->draftForRecording(title,
        eventID.isEmpty() ? std::nullopt : std::optional(eventID),
        meetingURL.isEmpty() ? std::nullopt : std::optional(meetingURL));
    if (!draft)
        return; // the store has logged why
    m_routing->openMeeting(draft->id);
    if (recorder())
        recorder()->startRecording(*draft);
}

void ContentViewModel::compareWith(const QString &meetingID)
{
    if (!findMeeting(meetingID))
        return;
    m_compareModel->setIdA(meetingID);
    // The same meeting twice compares nothing: the second is chosen on the page.
    if (m_compareModel->idB() == meetingID)
        m_compareModel->setIdB(std::nullopt);
    m_routing->openSection(Selection::Kind::compare);
}

// ---- Window events

void ContentViewModel::reloadStore()
{
    m_store->reload();
    m_store->reloadDecisions();
}

void ContentViewModel::appeared()
{
    // At start the library is read on a worker thread: the view takes what that publishes
    // rather than reading it all again here.
    const bool loading = m_store->isFirstLoadRunning();
    if (!loading)
        reloadStore();
    if (m_calendar)
        m_calendar->loadIfAuthorized();
    Defaults &defaults = Defaults::shared();
    if (const auto id = defaults.string(WindowKeys::openNote.name())) {
        if (findMeeting(*id)) {
            m_routing->openMeeting(*id);
        } else if (loading) {
            // Opened once the library is there, unless the user has chosen something meanwhile.
            connect(
                m_store,
                &MeetingStore::meetingsReloaded,
                this,
                [this, id = *id] {
                    if (m_routing->sel() == Selection() && findMeeting(id))
                        m_routing->openMeeting(id);
                },
                Qt::SingleShotConnection);
        }
    }
    expandFolders();
    // The news wait until the onboarding is done, and never show beside it.
    if (!defaults.boolean(WindowKeys::didCompleteOnboarding.name()).value_or(false))
        m_sheets->setShowOnboarding(true);
    else if (!m_sheets->showOnboarding() && WhatsNew::shouldShow())
        m_sheets->setShowWhatsNew(true);
    m_sheets->refreshInterrupted();
}

void ContentViewModel::becameActive()
{
    if (m_calendar)
        m_calendar->loadIfAuthorized();
    (void)reloadIfChanged();
    requestSyncPass();
    m_sheets->refreshInterruptedIfRootChanged();
}

QCoro::Task<void> ContentViewModel::reloadIfChanged()
{
    // A reload of an unchanged library reads nothing again but still stats every folder: the
    // look runs on the thread pool, and what changed outside while the window was away comes in
    // through a reload on a worker, without holding the window up. The withdrawals of web copies
    // a reload would retry are retried either way.
    const QPointer<ContentViewModel> self(this);
    const QPointer<MeetingStore> store(m_store);
    m_store->retryPendingUnpublish();
    QFuture<bool> look = m_store->libraryChangedOffThread();
    const bool changed = co_await look;
    if (self && store && changed)
        store->reloadInBackground(true);
}

SyncEngine *ContentViewModel::syncEngine() const
{
    return m_sync;
}

void ContentViewModel::setSyncEngine(SyncEngine *engine)
{
    if (m_sync == engine)
        return;
    m_sync = engine;
    Q_EMIT syncEngineChanged();
}

void ContentViewModel::requestSyncPass()
{
    // Not awaited: the engine decides whether the pass runs now, later or after the one running.
    // With sync switched off there is no engine to start.
    if (m_sync && SyncEngine::isEnabledByUser())
        m_sync->syncNow();
}

void ContentViewModel::expandFolders()
{
    const QStringList collapsed
        = Defaults::shared().stringArray(WindowKeys::collapsedFolders.name()).value_or(QStringList());
    QSet<QString> names(m_store->folders().begin(), m_store->folders().end());
    for (const QString &name : collapsed)
        names.remove(name);
    assign(m_expandedFolders, names, &ContentViewModel::expandedFoldersChanged);
}

void ContentViewModel::onFoldersChanged()
{
    expandFolders();
}

void ContentViewModel::onSessionFinalized(const QString &meetingID)
{
    reloadStore(); // the new note's decisions count at once
    if (!meetingID.isEmpty())
        m_routing->openMeeting(meetingID);
}

void ContentViewModel::onLiveSessionChanged()
{
    const bool live = m_context->isLiveSession();
    const bool ended = m_wasLive && !live;
    m_wasLive = live;
    if (ended) {
        // The stopped meeting's folder is listed now, so its page (transcribing) shows at once
        // rather than the empty page until the note is finalised.
        m_store->reload();
        m_sheets->refreshInterrupted();
    }
}

void ContentViewModel::refresh()
{
    m_store->reload();
    if (m_calendar)
        m_calendar->loadIfAuthorized();
    requestSyncPass();
}

// ---- Sheets, typed texts and pending items

QStringList ContentViewModel::expandedFolders() const
{
    return sorted(m_expandedFolders);
}

void ContentViewModel::setExpandedFolders(const QStringList &names)
{
    assign(m_expandedFolders, QSet<QString>(names.begin(), names.end()), &ContentViewModel::expandedFoldersChanged);
}

void ContentViewModel::setFolderExpanded(const QString &name, bool expanded)
{
    QSet<QString> next = m_expandedFolders;
    if (expanded)
        next.insert(name);
    else
        next.remove(name);
    assign(m_expandedFolders, next, &ContentViewModel::expandedFoldersChanged);
}

void ContentViewModel::setShowAllFolders(bool value)
{
    assign(m_showAllFolders, value, &ContentViewModel::showAllFoldersChanged);
}

void ContentViewModel::setDraggingFolder(const QString &value)
{
    assign(m_draggingFolder, value, &ContentViewModel::draggingFolderChanged);
}

void ContentViewModel::setHoveredFolder(const QString &value)
{
    assign(m_hoveredFolder, value, &ContentViewModel::hoveredFolderChanged);
}

void ContentViewModel::setSearchText(const QString &value)
{
    assign(m_searchText, value, &ContentViewModel::searchTextChanged);
}

void ContentViewModel::setSearchFocused(bool value)
{
    assign(m_searchFocused, value, &ContentViewModel::searchFocusedChanged);
}

void ContentViewModel::setSelecting(bool value)
{
    assign(m_selecting, value, &ContentViewModel::selectingChanged);
}

QStringList ContentViewModel::selectedIDs() const
{
    return sorted(m_selectedIDs);
}

void ContentViewModel::setSelectedIDs(const QStringList &ids)
{
    assign(m_selectedIDs, QSet<QString>(ids.begin(), ids.end()), &ContentViewModel::selectedIDsChanged);
}

void ContentViewModel::setChosen(const QString &meetingID, bool chosen)
{
    QSet<QString> next = m_selectedIDs;
    if (chosen)
        next.insert(meetingID);
    else
        next.remove(meetingID);
    assign(m_selectedIDs, next, &ContentViewModel::selectedIDsChanged);
}

void ContentViewModel::setDropTargetFolder(const QString &value)
{
    assign(m_dropTargetFolder, value, &ContentViewModel::dropTargetFolderChanged);
}

void ContentViewModel::setDropTargetRoot(bool value)
{
    assign(m_dropTargetRoot, value, &ContentViewModel::dropTargetRootChanged);
}

// ---- Columns

void ContentViewModel::setColumnVisibility(ColumnVisibility visibility)
{
    changeColumns(visibility, true);
}

void ContentViewModel::toggleSidebar()
{
    setColumnVisibility(sidebarVisible() ? ColumnVisibility::detailOnly : ColumnVisibility::all);
}

void ContentViewModel::changeColumns(ColumnVisibility visibility, bool animated)
{
    if (m_columnVisibility == visibility)
        return;
    m_columnVisibility = visibility;
    m_columnAnimation = animated;
    Q_EMIT columnVisibilityChanged();
}

void ContentViewModel::measureWidth(double width)
{
    const bool narrow = width < narrowWidth;
    if (narrow == m_windowNarrow)
        return;
    m_windowNarrow = narrow;
    Q_EMIT windowNarrowChanged();
    if (narrow)
        changeColumns(ColumnVisibility::detailOnly, false);
    else if (!(m_context->isRecording()))
        changeColumns(ColumnVisibility::all, false);
}

void ContentViewModel::onRecordingChanged()
{
    const bool recording = m_context->isRecording();
    if (recording == m_wasRecording)
        return;
    m_wasRecording = recording;
    if (recording) {
        const QString active = recorder()->activeMeetingID();
        const Selection target = active.isEmpty() ? Selection() : Selection::meeting(active);
        if (m_routing->sel() != target)
            m_routing->setSel(target);
        if (m_columnVisibility == ColumnVisibility::all) {
            changeColumns(ColumnVisibility::detailOnly, true);
            assign(m_focusCollapsed, true, &ContentViewModel::focusCollapsedChanged);
        }
    } else if (m_focusCollapsed) {
        assign(m_focusCollapsed, false, &ContentViewModel::focusCollapsedChanged);
        if (!m_windowNarrow)
            changeColumns(ColumnVisibility::all, true);
    }
}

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

// ---- The sheets' actions

void ContentViewModel::createFolder()
{
    const QString name = TextKit::trimWhitespaceAndNewlines(m_sheets->newFolderName());
    if (name.isEmpty())
        return;
    // The store ignores a name a project already has, in any letter case; the sheet closes anyway.
    (void)m_store->createFolder(name);
    m_sheets->setShowNewFolder(false);
}

bool ContentViewModel::createNote()
{
    const QString title = TextKit::trimWhitespaceAndNewlines(m_sheets->newNoteTitle());
    if (title.isEmpty())
        return false;
    std::expected<Meeting, StoreError> draft;
    {
        // The draft and its project cost one reload together.
        MeetingStore::Batch batch(*m_store);
        draft = m_store->newDraft(title);
        if (draft && !m_sheets->newNoteFolder().isEmpty())
            (void)m_store->assign(*draft, m_sheets->newNoteFolder());
    }
    if (!draft)
        return false; // the store has logged why; the sheet keeps the title for another try
    m_sheets->setShowNewNote(false);
    m_routing->openMeeting(draft->id);
    return true;
}

void ContentViewModel::startLinkImport()
{
    const QString link = TextKit::trimWhitespaceAndNewlines(m_sheets->linkToImport());
    if (link.isEmpty())
        return;
    m_sheets->setShowLinkImport(false);
    m_sheets->setLinkToImport({});
    // The recorder checks the link and reports on its status line and through its import error.
    (void)importLink(recorder(), link);
}

void ContentViewModel::importFile(const QUrl &file)
{
    if (!file.isLocalFile() || file.toLocalFile().isEmpty())
        return;
    (void)importPath(recorder(), file.toLocalFile());
}
