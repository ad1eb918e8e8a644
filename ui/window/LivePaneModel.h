#pragma once

#include "Core/audio/LevelMeter.h"
#include "Core/recorder/RecorderModel.h"
#include "Core/store/MeetingStore.h"
#include "ui/window/LiveSourceTag.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The live recording pane's state, read from the recording controller on every change it
// publishes: the phase with its header, the rows below it, the source tags, the output pane's
// inputs. It keeps nothing of its own; pause, resume and stop go to the controller.
class LivePaneModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RecorderModel *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    Q_PROPERTY(MeetingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool sidebarHidden READ sidebarHidden WRITE setSidebarHidden NOTIFY sidebarHiddenChanged)
    Q_PROPERTY(LevelMeter *meter READ meter NOTIFY recorderChanged)

    Q_PROPERTY(Phase phase READ phase NOTIFY layoutChanged)
    Q_PROPERTY(bool showsDot READ showsDot NOTIFY layoutChanged)
    Q_PROPERTY(QString phaseSymbol READ phaseSymbol NOTIFY layoutChanged)
    Q_PROPERTY(bool phaseSymbolAccent READ phaseSymbolAccent NOTIFY layoutChanged)
    Q_PROPERTY(QString title READ title NOTIFY layoutChanged)
    Q_PROPERTY(bool showsTime READ showsTime NOTIFY layoutChanged)
    Q_PROPERTY(bool showsPause READ showsPause NOTIFY layoutChanged)
    Q_PROPERTY(bool pauseResumes READ pauseResumes NOTIFY layoutChanged)
    Q_PROPERTY(bool showsStop READ showsStop NOTIFY layoutChanged)
    Q_PROPERTY(bool stopEnabled READ stopEnabled NOTIFY layoutChanged)
    Q_PROPERTY(bool showsMeetingTitle READ showsMeetingTitle NOTIFY layoutChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY layoutChanged)
    Q_PROPERTY(bool showsWarning READ showsWarning NOTIFY layoutChanged)
    Q_PROPERTY(bool showsRecordingGroup READ showsRecordingGroup NOTIFY layoutChanged)
    Q_PROPERTY(bool showsOutputPane READ showsOutputPane NOTIFY layoutChanged)

    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    Q_PROPERTY(QString meetingTitle READ meetingTitle NOTIFY meetingTitleChanged)
    Q_PROPERTY(QString status READ status NOTIFY textsChanged)
    Q_PROPERTY(QString warning READ warning NOTIFY textsChanged)
    Q_PROPERTY(QVariantList sourceTags READ sourceTagValues NOTIFY sourceTagsChanged)
    Q_PROPERTY(QString outputNotes READ outputNotes NOTIFY textsChanged)
    Q_PROPERTY(QString outputTranscript READ outputTranscript NOTIFY textsChanged)
    Q_PROPERTY(int notesPixelSize READ notesPixelSize NOTIFY notesPixelSizeChanged)

public:
    // The recorder's phase, first match: capturing (paused or not), transcribing, writing the
    // note, stopping after the capture ended, else preparing (not capturing yet).
    enum class Phase {
        Preparing,
        Recording,
        Paused,
        Stopping,
        Transcribing,
        GeneratingNotes,
    };
    Q_ENUM(Phase)

    // The recorder's flags the pane reads, and the window's.
    struct Flags {
        bool isRecording = false;
        bool isPaused = false;
        bool isStarting = false;
        bool isStopping = false;
        bool isLiveSession = false;
        bool isTranscribing = false;
        bool isGeneratingNotes = false;
        bool liveTranscription = false;
        bool hasWarning = false;
        bool hasMeetingTitle = false;
        bool sidebarHidden = false;

        friend bool operator==(const Flags &, const Flags &) = default;
    };

    // What the pane shows for those flags.
    struct Layout {
        Phase phase = Phase::Preparing;
        bool showsDot = false; // the red dot
        QString phaseSymbol; // "waveform", "sparkles" or none, when there is no dot
        bool phaseSymbolAccent = false; // the symbol in the accent colour, else secondary
        bool showsTime = false;
        bool showsPause = false;
        bool pauseResumes = false; // "Riprendi" on the stronger fill
        bool showsStop = false;
        bool stopEnabled = false;
        bool showsMeetingTitle = false;
        bool showsSpinner = false;
        bool showsWarning = false;
        bool showsRecordingGroup = false; // source tags, waveform, shortcut hints, notes editor
        bool showsOutputPane = false;
        bool outputIsLive = false; // the output pane shows the live transcript

        friend bool operator==(const Layout &, const Layout &) = default;
    };

    [[nodiscard]] static Phase phaseOf(const Flags &flags);
    [[nodiscard]] static Layout layoutOf(const Flags &flags);
    // The header's title for a phase.
    [[nodiscard]] static QString titleOf(Phase phase);
    // The source tags of a session.
    [[nodiscard]] static QList<LiveSourceTag> sourceTagsOf(
        bool inPersonSession, bool micOnlySession, bool micActive, bool systemActive);
    // The title of the meeting `meetingID` in the store, none without one.
    [[nodiscard]] static std::optional<QString> meetingTitleOf(const MeetingStore &store, const QString &meetingID);

    // Over the shared store and recorder.
    explicit LivePaneModel(QObject *parent = nullptr);

    [[nodiscard]] RecorderModel *recorder() const { return m_recorder; }
    void setRecorder(RecorderModel *recorder);
    [[nodiscard]] MeetingStore *store() const { return m_store; }
    void setStore(MeetingStore *store);
    [[nodiscard]] bool sidebarHidden() const { return m_sidebarHidden; }
    void setSidebarHidden(bool hidden);
    [[nodiscard]] LevelMeter *meter() const;

    [[nodiscard]] const Layout &layout() const { return m_layout; }
    [[nodiscard]] Phase phase() const { return m_layout.phase; }
    [[nodiscard]] bool showsDot() const { return m_layout.showsDot; }
    [[nodiscard]] QString phaseSymbol() const { return m_layout.phaseSymbol; }
    [[nodiscard]] bool phaseSymbolAccent() const { return m_layout.phaseSymbolAccent; }
    [[nodiscard]] QString title() const { return titleOf(m_layout.phase); }
    [[nodiscard]] bool showsTime() const { return m_layout.showsTime; }
    [[nodiscard]] bool showsPause() const { return m_layout.showsPause; }
    [[nodiscard]] bool pauseResumes() const { return m_layout.pauseResumes; }
    [[nodiscard]] bool showsStop() const { return m_layout.showsStop; }
    [[nodiscard]] bool stopEnabled() const { return m_layout.stopEnabled; }
    [[nodiscard]] bool showsMeetingTitle() const { return m_layout.showsMeetingTitle; }
    [[nodiscard]] bool showsSpinner() const { return m_layout.showsSpinner; }
    [[nodiscard]] bool showsWarning() const { return m_layout.showsWarning; }
    [[nodiscard]] bool showsRecordingGroup() const { return m_layout.showsRecordingGroup; }
    [[nodiscard]] bool showsOutputPane() const { return m_layout.showsOutputPane; }

    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString meetingTitle() const { return m_meetingTitle.value_or(QString()); }
    [[nodiscard]] QString status() const;
    [[nodiscard]] QString warning() const;
    [[nodiscard]] QList<LiveSourceTag> sourceTags() const { return m_sourceTags; }
    // The same as values for a view's repeater.
    [[nodiscard]] QVariantList sourceTagValues() const;
    [[nodiscard]] QString outputNotes() const;
    [[nodiscard]] QString outputTranscript() const;
    // The notes editor's font: the theme's body size, in whole pixels.
    [[nodiscard]] int notesPixelSize() const;

    // The pause control: resumes when paused, else pauses; nothing once capture has ended.
    Q_INVOKABLE void togglePause();
    // The stop control: stops a running capture and starts its processing; nothing otherwise.
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void recorderChanged();
    void storeChanged();
    void sidebarHiddenChanged();
    void layoutChanged();
    void timeTextChanged();
    void meetingTitleChanged();
    void textsChanged();
    void sourceTagsChanged();
    void notesPixelSizeChanged();

private:
    void refresh();
    void refreshMeetingTitle();
    void refreshSourceTags();

    QPointer<RecorderModel> m_recorder;
    QPointer<MeetingStore> m_store;
    bool m_sidebarHidden = false;
    Layout m_layout;
    std::optional<QString> m_meetingTitle;
    QList<LiveSourceTag> m_sourceTags;
};
