#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AskAllModel;
class CompareModel;
class ContentContext;
class ContentRouting;
class ContentSheets;
class RecorderModel;
struct CalEvent;

// What the window does: its reactions to being shown and made active, the pages' callbacks
// that open a page with something in hand, the sheets' confirmations, and what a recording's end
// asks of the library. Main thread only.
class ContentCommands : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    // Over the window's store, recorder, calendar and sync engine; the pages open through the
    // routing, the sheets' texts are read from the sheets, and the questions across meetings and
    // the comparison are the window's own models.
    ContentCommands(const ContentContext &context,
        ContentRouting &routing,
        ContentSheets &sheets,
        AskAllModel &askAll,
        CompareModel &compare,
        QObject *parent = nullptr);

    // ---- The pages' callbacks
    // A question across all meetings: a text is handed to that page to be asked at once.
    Q_INVOKABLE void askAcrossAll(const QString &question);
    // Selects the meeting the store gives for the event, then starts recording into it.
    void recordEvent(const CalEvent &event);
    Q_INVOKABLE void recordEvent(const QString &title, const QString &eventID, const QString &meetingURL);
    // "Confronta con…": the comparison page, with this meeting as the first of the two.
    Q_INVOKABLE void compareWith(const QString &meetingID);

    // ---- Window events
    // The window's view is shown: reload, the "openNote" default, first-run sheets.
    Q_INVOKABLE void appeared();
    // The application became active: the store reloads when the library changed on disk (looked
    // at off the main thread), and interrupted recordings are looked for only when the storage
    // root is another than at the last look (they are at the appearance and after a recording).
    Q_INVOKABLE void becameActive();
    // The toolbar's refresh: the storage root and the calendar read again, and a sync pass.
    Q_INVOKABLE void refresh();

    // ---- The sheets' confirmations
    // Trims spaces and line breaks; a blank name does nothing and leaves the sheet open.
    Q_INVOKABLE void createFolder();
    // A prepared meeting in the chosen project, opened; false, and the sheet stays open with
    // its title, when nothing could be made (or the title is blank).
    Q_INVOKABLE bool createNote();
    // Closes the sheet, empties the link and hands it to the recorder, which reports the rest.
    Q_INVOKABLE void startLinkImport();
    // The file picker's choice handed to the recorder; an empty choice does nothing.
    Q_INVOKABLE void importFile(const QUrl &file);

Q_SIGNALS:
    // The appearance read what it opens with; the window's other state takes the defaults now.
    void shown();

private:
    void followRecorder();
    void onSessionFinalized(const QString &meetingID);
    void onLiveSessionChanged();
    void reloadStore();
    QCoro::Task<void> reloadIfChanged();
    void requestSyncPass();

    const ContentContext &m_context;
    ContentRouting &m_routing;
    ContentSheets &m_sheets;
    AskAllModel &m_askAll;
    CompareModel &m_compare;
    // The recorder whose sessions end here, to leave when another comes, and whether it was
    // live at the last change.
    QPointer<RecorderModel> m_followed;
    bool m_wasLive = false;
};
