#pragma once

#include "Core/store/Meeting.h"
#include "ui/window/MemoryFocus.h"
#include "ui/window/Selection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ContentContext;
class RecorderModel;

// What the window shows: the selection, the history back from it, and the page of the detail
// column it makes, with the place a meeting page opens at. Main thread only.
class ContentRouting : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(Selection sel READ sel WRITE setSel NOTIFY selChanged)
    Q_PROPERTY(QString selKind READ selKindName NOTIFY selChanged)
    Q_PROPERTY(QString selPayload READ selPayload NOTIFY selChanged)
    Q_PROPERTY(QList<Selection> navHistory READ navHistory NOTIFY navHistoryChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY navHistoryChanged)
    Q_PROPERTY(bool suppressHistory READ suppressHistory WRITE setSuppressHistory NOTIFY suppressHistoryChanged)
    Q_PROPERTY(ViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(bool hasMemoryFocus READ hasMemoryFocus NOTIFY memoryFocusChanged)
    Q_PROPERTY(MemoryFocus memoryFocus READ memoryFocusValue NOTIFY memoryFocusChanged)
    Q_PROPERTY(QString openRequest READ openRequest WRITE setOpenRequest NOTIFY openRequestChanged)

    Q_PROPERTY(Page page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY pageChanged)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY pageChanged)
    Q_PROPERTY(QString pageMeetingID READ pageMeetingID NOTIFY pageChanged)
    Q_PROPERTY(QString pageMeetingTitle READ pageMeetingTitle NOTIFY pageChanged)
    Q_PROPERTY(QString focusFile READ focusFile NOTIFY pageChanged)
    Q_PROPERTY(int focusLine READ focusLine NOTIFY pageChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY pageChanged)

public:
    // Which text a two-text pane shows; the meeting page takes it as 0 notes, 1 transcript.
    enum class ViewMode {
        notes,
        transcript,
    };
    Q_ENUM(ViewMode)

    // The page the detail column shows.
    enum class Page {
        home,
        live, // the live recording pane
        meeting,
        empty, // a meeting the store does not hold
        folder,
        askAll,
        taccuino,
        actions,
        decisions,
        people,
        analytics,
        compare,
        shared,
        trash,
    };
    Q_ENUM(Page)

    // Over the window's store and recorder, which it follows.
    explicit ContentRouting(const ContentContext &context, QObject *parent = nullptr);

    // "Riassunto", "Trascrizione".
    [[nodiscard]] static QString rawValue(ViewMode mode);
    [[nodiscard]] static QList<ViewMode> allViewModes() { return {ViewMode::notes, ViewMode::transcript}; }

    [[nodiscard]] Selection sel() const { return m_sel; }
    // Every change passes through the history rule.
    void setSel(const Selection &sel);
    [[nodiscard]] QString selKindName() const { return Selection::kindName(m_sel.kind()); }
    [[nodiscard]] QString selPayload() const { return m_sel.payload(); }
    [[nodiscard]] const QList<Selection> &navHistory() const { return m_navHistory; }
    [[nodiscard]] bool canGoBack() const { return !m_navHistory.isEmpty(); }
    [[nodiscard]] bool suppressHistory() const { return m_suppressHistory; }
    void setSuppressHistory(bool value);
    [[nodiscard]] ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);

    Q_INVOKABLE void openMeeting(const QString &id);
    Q_INVOKABLE void openProject(const QString &name);
    void openSection(Selection::Kind kind);
    // By the kind's name, from QML: "actions", "trash", …; folder, meeting and unknown names do nothing.
    Q_INVOKABLE void openSectionNamed(const QString &kind);
    Q_INVOKABLE void showActions() { openSection(Selection::Kind::actions); }
    Q_INVOKABLE void goHome();
    // Removes the last history entry and selects it without recording the page left.
    Q_INVOKABLE void goBack();
    [[nodiscard]] bool isSelected(Selection::Kind kind, const QString &payload = {}) const;
    Q_INVOKABLE [[nodiscard]] bool isSelectedNamed(const QString &kind, const QString &payload = {}) const;
    // Opens a meeting at a note file and line; without both it opens the meeting without one.
    Q_INVOKABLE void openAtPlace(const QString &meetingID, const QString &file, int line);

    [[nodiscard]] const std::optional<MemoryFocus> &memoryFocus() const { return m_memoryFocus; }
    [[nodiscard]] bool hasMemoryFocus() const { return m_memoryFocus.has_value(); }
    [[nodiscard]] MemoryFocus memoryFocusValue() const { return m_memoryFocus.value_or(MemoryFocus{}); }
    void setMemoryFocus(const std::optional<MemoryFocus> &focus);

    // A meeting to open, from elsewhere in the application; consumed on the next turn.
    [[nodiscard]] QString openRequest() const { return m_openRequest; }
    void setOpenRequest(const QString &meetingID);

    [[nodiscard]] Page page() const { return m_page; }
    // The page's name, as QML compares it: "live", "meeting", "empty", "home", "actions", …
    [[nodiscard]] QString pageName() const;
    // Changes whenever a new page must be built: another selection, or the live pane in or out.
    [[nodiscard]] QString pageKey() const;
    // The meeting whose page shows (page meeting); empty otherwise.
    [[nodiscard]] QString pageMeetingID() const { return m_pageMeeting ? m_pageMeeting->id : QString(); }
    [[nodiscard]] QString pageMeetingTitle() const { return m_pageMeeting ? m_pageMeeting->title : QString(); }
    [[nodiscard]] const std::optional<Meeting> &pageMeeting() const { return m_pageMeeting; }
    // The place the meeting page opens at: empty and -1 unless the focus names the shown meeting.
    [[nodiscard]] QString focusFile() const;
    [[nodiscard]] int focusLine() const;
    // For the pages still to come: the section's title; empty for a meeting's page.
    [[nodiscard]] QString sectionTitle() const;

Q_SIGNALS:
    void selChanged();
    void navHistoryChanged();
    void suppressHistoryChanged();
    void viewModeChanged();
    void memoryFocusChanged();
    void openRequestChanged();
    void pageChanged();
    // The application should come to the front (a meeting was asked for from elsewhere).
    void raiseRequested();
    // The open request was handled; the sender of the request clears its own value.
    void openRequestConsumed();

private:
    void followRecorder();
    void route();

    const ContentContext &m_context;
    // The recorder whose session the pages follow, to leave when another comes.
    QPointer<RecorderModel> m_followed;
    Selection m_sel;
    QList<Selection> m_navHistory;
    bool m_suppressHistory = false;
    ViewMode m_viewMode = ViewMode::notes;
    std::optional<MemoryFocus> m_memoryFocus;
    QString m_openRequest;
    Page m_page = Page::home;
    std::optional<Meeting> m_pageMeeting;
    // A while after the last change of page, what the pages left go back to the system: their
    // models' lists come and go by the megabyte and stay in the allocator's heaps otherwise.
    QTimer m_giveBack;
};
