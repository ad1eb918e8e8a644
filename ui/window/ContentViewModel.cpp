/*
 * Holds the window's shared view state and updates it when the store, the recorder or the window's
 * width changes. The parts are built around one ContentContext; setRecorder swaps the recorder
 * there and listens to it. Plain setters go through assign, which signals only real changes, while
 * column changes go through changeColumns, which also notes whether to animate. Recording and
 * width steer the same columns, so onRecordingChanged and measureWidth each check the other's
 * state. setQuestionSources has to run before a model is built, because the constructor hands the
 * sources on once.
 */
#include "ui/window/ContentViewModel.h"

#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/base/Defaults.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/services/CalendarStore.h"
#include "Core/store/MeetingStore.h"
#include "Core/sync/SyncEngine.h"
#include "ui/window/CallJoiner.h"
#include "ui/window/SelectionBarModel.h"
#include "ui/window/WindowKeys.h"

#include <QGuiApplication>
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

// A QSet has no defined order, so sorting gives the same list for the same set.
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

// Delegating comes first, so the syncEngineChanged connection already exists when the shared
// engine is set. The other constructor sets neither calendar nor engine.
ContentViewModel::ContentViewModel(QObject *parent)
    : ContentViewModel(MeetingStore::shared(), RecorderModel::shared(), parent)
{
    m_context->setCalendar(&CalendarStore::shared());
    m_context->setSyncEngine(&SyncEngine::shared());
    // The cast gives null when the application is not a QGuiApplication; activation is then not
    // followed.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                m_commands->becameActive();
        });
    }
}

// Members are initialised in the order the class declares them, and later parts take references to
// earlier ones, so moving a declaration can hand a part an unset pointer. SelectionBarModel
// receives this object before m_routing and the parts after it are set, so its constructor must
// not reach for them.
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
    , m_commands(new ContentCommands(*m_context, *m_routing, *m_sheets, *m_askAllModel, *m_compareModel, this))
{
    m_askAllModel->setEventsSource(s_questionEvents);
    m_askAllModel->setProfile(s_questionProfile);
    connect(m_store, &MeetingStore::foldersChanged, this, &ContentViewModel::onFoldersChanged);
    connect(m_commands, &ContentCommands::shown, this, &ContentViewModel::expandFolders);
    connect(m_context, &ContentContext::syncEngineChanged, this, &ContentViewModel::syncEngineChanged);
    setRecorder(recorder);
}

ContentViewModel::~ContentViewModel() = default;

// Stores the value before emitting, so a handler that reads the property sees the new one. An
// equal value emits nothing, which keeps two-way QML bindings from looping.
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
    // Taken from the new recorder, so attaching one that is already recording does not count as a
    // start: onRecordingChanged acts only when the state differs from this.
    m_wasRecording = m_context->isRecording();
    if (recorder) {
        connect(recorder, &RecorderModel::isRecordingChanged, this, &ContentViewModel::onRecordingChanged);
    }
    Q_EMIT recorderChanged();
}

// Rebuilds the set from scratch as the store's folders less the names saved as collapsed, so a new
// folder starts expanded. With folders A, B and C and B saved, the result is A and C; a saved name
// that is no longer a folder removes nothing.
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

// ---- The sidebar's fields

QStringList ContentViewModel::expandedFolders() const
{
    return sorted(m_expandedFolders);
}

void ContentViewModel::setExpandedFolders(const QStringList &names)
{
    // Going through a set drops order and duplicates, so the same names in another order emit
    // nothing.
    assign(m_expandedFolders, QSet<QString>(names.begin(), names.end()), &ContentViewModel::expandedFoldersChanged);
}

void ContentViewModel::setFolderExpanded(const QString &name, bool expanded)
{
    // Changed on a copy, because assign has to compare the old set with the new one.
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

// Both fields are set before the signal, since columnAnimation is notified by
// columnVisibilityChanged too. When the columns already match, the earlier animation flag stays.
void ContentViewModel::changeColumns(ColumnVisibility visibility, bool animated)
{
    if (m_columnVisibility == visibility)
        return;
    m_columnVisibility = visibility;
    m_columnAnimation = animated;
    Q_EMIT columnVisibilityChanged();
}

// Acts only when the width crosses narrowWidth: 720 to 690 hides the sidebar, 690 to 640 does
// nothing, and 640 to 700 shows it, as 700 itself is not narrow. A sidebar opened by hand in a
// narrow window therefore stays open through further narrow widths. During a recording, widening
// leaves the columns alone.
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
        // Only a sidebar that was showing is collapsed and remembered, so one the user had already
        // hidden stays hidden when the recording ends.
        if (m_columnVisibility == ColumnVisibility::all) {
            changeColumns(ColumnVisibility::detailOnly, true);
            assign(m_focusCollapsed, true, &ContentViewModel::focusCollapsedChanged);
        }
    } else if (m_focusCollapsed) {
        assign(m_focusCollapsed, false, &ContentViewModel::focusCollapsedChanged);
        // In a narrow window the sidebar stays hidden although the flag is cleared; measureWidth
        // shows it once the window widens.
        if (!m_windowNarrow)
            changeColumns(ColumnVisibility::all, true);
    }
}
