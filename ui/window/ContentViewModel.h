#pragma once

#include "Core/recorder/RecorderModel.h"
#include "ui/window/ContentCommands.h"
#include "ui/window/ContentContext.h"
#include "ui/window/ContentRouting.h"
#include "ui/window/ContentSheets.h"
#include "ui/window/SectionCounts.h"
#include "ui/window/Selection.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AskAllModel;
class CompareModel;
class CalendarStore;
class ProfileContext;
class CallJoiner;
class MeetingStore;
class SelectionBarModel;
class SyncEngine;
struct CalEvent;

// The main window's model: it owns the window's parts (what is shown and the way back, the
// section counts, the sheets and alerts, the commands) over one shared context it alone
// changes, and holds what the sidebar and the toolbar share: the columns' visibility, the
// sidebar's folders, search, drag and selection. View state only: nothing here is written to
// disk. Main thread only.
class ContentViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Core/store/MeetingStore.h")
    Q_MOC_INCLUDE("Core/ai/questions/AskAllModel.h")
    Q_MOC_INCLUDE("Core/ai/questions/CompareModel.h")
    Q_MOC_INCLUDE("ui/window/CallJoiner.h")
    Q_MOC_INCLUDE("ui/window/SelectionBarModel.h")

    Q_PROPERTY(MeetingStore *store READ store CONSTANT)
    Q_PROPERTY(RecorderModel *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    Q_PROPERTY(AskAllModel *askAllModel READ askAllModel CONSTANT)
    Q_PROPERTY(CompareModel *compareModel READ compareModel CONSTANT)
    Q_PROPERTY(CallJoiner *callJoiner READ callJoiner CONSTANT)
    Q_PROPERTY(SelectionBarModel *selectionBar READ selectionBar CONSTANT)
    Q_PROPERTY(bool columnAnimation READ columnAnimation NOTIFY columnVisibilityChanged)

    // What the window shows and the way back (ContentRouting).
    Q_PROPERTY(ContentRouting *routing READ routing CONSTANT)
    // How many items the section page shown holds (SectionCounts).
    Q_PROPERTY(SectionCounts *counts READ counts CONSTANT)
    // The sheets and alerts, one showing at a time (ContentSheets).
    Q_PROPERTY(ContentSheets *sheets READ sheets CONSTANT)
    // What the window does: its events, the pages' callbacks, the sheets' confirmations
    // (ContentCommands).
    Q_PROPERTY(ContentCommands *commands READ commands CONSTANT)

    Q_PROPERTY(QStringList expandedFolders READ expandedFolders WRITE setExpandedFolders NOTIFY expandedFoldersChanged)
    Q_PROPERTY(bool showAllFolders READ showAllFolders WRITE setShowAllFolders NOTIFY showAllFoldersChanged)
    Q_PROPERTY(QString draggingFolder READ draggingFolder WRITE setDraggingFolder NOTIFY draggingFolderChanged)
    Q_PROPERTY(QString hoveredFolder READ hoveredFolder WRITE setHoveredFolder NOTIFY hoveredFolderChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY searchFocusedChanged)
    Q_PROPERTY(bool selecting READ selecting WRITE setSelecting NOTIFY selectingChanged)
    Q_PROPERTY(QStringList selectedIDs READ selectedIDs WRITE setSelectedIDs NOTIFY selectedIDsChanged)
    Q_PROPERTY(QString dropTargetFolder READ dropTargetFolder WRITE setDropTargetFolder NOTIFY dropTargetFolderChanged)
    Q_PROPERTY(bool dropTargetRoot READ dropTargetRoot WRITE setDropTargetRoot NOTIFY dropTargetRootChanged)
    Q_PROPERTY(ColumnVisibility columnVisibility READ columnVisibility WRITE setColumnVisibility NOTIFY
            columnVisibilityChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible NOTIFY columnVisibilityChanged)
    Q_PROPERTY(bool focusCollapsed READ focusCollapsed NOTIFY focusCollapsedChanged)
    Q_PROPERTY(bool windowNarrow READ windowNarrow NOTIFY windowNarrowChanged)

public:
    // Which columns of the split view show.
    enum class ColumnVisibility {
        all,
        detailOnly,
    };
    Q_ENUM(ColumnVisibility)

    // The width under which the sidebar hides.
    static constexpr double narrowWidth = 700;

    // Over the shared store and recorder (the recorder may still be missing; see setRecorder).
    explicit ContentViewModel(QObject *parent = nullptr);
    ContentViewModel(MeetingStore &store, RecorderModel *recorder, QObject *parent = nullptr);
    ~ContentViewModel() override;

    [[nodiscard]] MeetingStore *store() const { return &m_context->store(); }
    [[nodiscard]] RecorderModel *recorder() const { return m_context->recorder(); }
    // What the window's parts read alike; only this model changes it.
    [[nodiscard]] const ContentContext &context() const { return *m_context; }
    void setRecorder(RecorderModel *recorder);
    // The calendar the window reloads; none: nothing to reload.
    [[nodiscard]] CalendarStore *calendar() const { return m_context->calendar(); }
    void setCalendar(CalendarStore *calendar) { m_context->setCalendar(calendar); }
    // The sync engine whose passes the window asks for and whose state the toolbar shows; none:
    // nothing to ask (tests, previews).
    [[nodiscard]] SyncEngine *syncEngine() const { return m_context->syncEngine(); }
    void setSyncEngine(SyncEngine *engine) { m_context->setSyncEngine(engine); }
    [[nodiscard]] AskAllModel *askAllModel() const { return m_askAllModel; }
    // The comparison of two meetings, kept for the window's life like the questions.
    [[nodiscard]] CompareModel *compareModel() const { return m_compareModel; }
    // What the question across meetings is told beyond the notes: the upcoming commitments and
    // the user's profile. The composition root sets them once, before any window is made; every
    // window's question then uses them (none set: neither is told).
    static void setQuestionSources(std::function<QList<CalEvent>()> events, const ProfileContext *profile);
    [[nodiscard]] CallJoiner *callJoiner() const { return m_callJoiner; }
    [[nodiscard]] SelectionBarModel *selectionBar() const { return m_selectionBar; }
    [[nodiscard]] ContentRouting *routing() const { return m_routing; }
    [[nodiscard]] SectionCounts *counts() const { return m_counts; }
    [[nodiscard]] ContentSheets *sheets() const { return m_sheets; }
    [[nodiscard]] ContentCommands *commands() const { return m_commands; }

    // The search command: the sidebar's search field takes the keyboard focus.
    Q_INVOKABLE void focusSearch() { setSearchFocused(true); }

    // ---- The sidebar's fields
    // A set of project names, listed sorted.
    [[nodiscard]] QStringList expandedFolders() const;
    void setExpandedFolders(const QStringList &names);
    Q_INVOKABLE [[nodiscard]] bool isExpanded(const QString &name) const { return m_expandedFolders.contains(name); }
    Q_INVOKABLE void setFolderExpanded(const QString &name, bool expanded);
    [[nodiscard]] bool showAllFolders() const { return m_showAllFolders; }
    void setShowAllFolders(bool value);
    // Empty: none.
    [[nodiscard]] QString draggingFolder() const { return m_draggingFolder; }
    void setDraggingFolder(const QString &value);
    [[nodiscard]] QString hoveredFolder() const { return m_hoveredFolder; }
    void setHoveredFolder(const QString &value);
    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &value);

    [[nodiscard]] bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool value);

    [[nodiscard]] bool selecting() const { return m_selecting; }
    void setSelecting(bool value);
    // A set of meeting ids, listed sorted.
    [[nodiscard]] QStringList selectedIDs() const;
    [[nodiscard]] qsizetype selectedCount() const { return m_selectedIDs.size(); }
    void setSelectedIDs(const QStringList &ids);
    Q_INVOKABLE [[nodiscard]] bool isChosen(const QString &meetingID) const
    {
        return m_selectedIDs.contains(meetingID);
    }
    Q_INVOKABLE void setChosen(const QString &meetingID, bool chosen);
    [[nodiscard]] QString dropTargetFolder() const { return m_dropTargetFolder; }
    void setDropTargetFolder(const QString &value);
    [[nodiscard]] bool dropTargetRoot() const { return m_dropTargetRoot; }
    void setDropTargetRoot(bool value);

    // ---- Columns
    [[nodiscard]] ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    // The split view's own sidebar button writes it too.
    void setColumnVisibility(ColumnVisibility visibility);
    [[nodiscard]] bool sidebarVisible() const { return m_columnVisibility == ColumnVisibility::all; }
    [[nodiscard]] bool focusCollapsed() const { return m_focusCollapsed; }
    [[nodiscard]] bool windowNarrow() const { return m_windowNarrow; }
    // Whether the last change of the columns is one to animate (a recording's, the user's).
    [[nodiscard]] bool columnAnimation() const { return m_columnAnimation; }
    // The width rule, for every width the window's content is measured at.
    Q_INVOKABLE void measureWidth(double width);
    // The split view's own sidebar button.
    Q_INVOKABLE void toggleSidebar();

Q_SIGNALS:
    void recorderChanged();
    void syncEngineChanged();
    void expandedFoldersChanged();
    void showAllFoldersChanged();
    void draggingFolderChanged();
    void hoveredFolderChanged();
    void searchTextChanged();
    void searchFocusedChanged();
    void selectingChanged();
    void selectedIDsChanged();
    void dropTargetFolderChanged();
    void dropTargetRootChanged();
    void columnVisibilityChanged();
    void focusCollapsedChanged();
    void windowNarrowChanged();

private:
    template <typename T> void assign(T &field, const T &value, void (ContentViewModel::*changed)());
    void onRecordingChanged();
    void onFoldersChanged();
    void expandFolders();
    void changeColumns(ColumnVisibility visibility, bool animated);

    ContentContext *m_context;
    MeetingStore *m_store;
    AskAllModel *m_askAllModel;
    CompareModel *m_compareModel;
    CallJoiner *m_callJoiner;
    SelectionBarModel *m_selectionBar;
    ContentRouting *m_routing;
    SectionCounts *m_counts;
    ContentSheets *m_sheets;
    ContentCommands *m_commands;
    // The previous values the change handlers compare with.
    bool m_wasRecording = false;

    QSet<QString> m_expandedFolders;
    bool m_showAllFolders = false;
    QString m_draggingFolder;
    QString m_hoveredFolder;
    QString m_searchText;
    bool m_searchFocused = false;
    bool m_selecting = false;
    QSet<QString> m_selectedIDs;
    QString m_dropTargetFolder;
    bool m_dropTargetRoot = false;
    ColumnVisibility m_columnVisibility = ColumnVisibility::all;
    bool m_focusCollapsed = false;
    bool m_windowNarrow = false;
    bool m_columnAnimation = false;
};
