#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ContentViewModel;
class RecorderModel;

// The top of the sidebar: the record and new-note buttons, the live status pill and the
// actions row. It keeps no state: everything follows the recorder and the window's fields.
class SidebarHeaderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/window/ContentViewModel.h")
    Q_PROPERTY(ContentViewModel *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY stateChanged)
    Q_PROPERTY(QString recordLabel READ recordLabel NOTIFY stateChanged)
    Q_PROPERTY(QString recordSymbol READ recordSymbol NOTIFY stateChanged)
    Q_PROPERTY(bool recordEnabled READ recordEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool newNoteEnabled READ newNoteEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool pillVisible READ pillVisible NOTIFY stateChanged)
    Q_PROPERTY(QString pillStatus READ pillStatus NOTIFY stateChanged)
    Q_PROPERTY(QString phaseSymbol READ phaseSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString phaseTint READ phaseTintName NOTIFY stateChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY stateChanged)

public:
    // The colour of the phase symbol.
    enum class Tint { none, red, secondary, accent };
    Q_ENUM(Tint)

    // What the recorder is doing, as the header reads it.
    struct State {
        bool recording = false;
        bool liveSession = false;
        bool transcribing = false;
        bool generatingNotes = false;
        double elapsed = 0;
    };

    explicit SidebarHeaderModel(QObject *parent = nullptr);

    [[nodiscard]] ContentViewModel *view() const { return m_view; }
    void setView(ContentViewModel *view);

    [[nodiscard]] State state() const;
    [[nodiscard]] bool recording() const { return state().recording; }
    [[nodiscard]] QString recordLabel() const;
    [[nodiscard]] QString recordSymbol() const;
    [[nodiscard]] bool recordEnabled() const;
    [[nodiscard]] bool newNoteEnabled() const;
    [[nodiscard]] bool pillVisible() const { return state().liveSession; }
    [[nodiscard]] QString pillStatus() const { return pillStatus(state()); }
    [[nodiscard]] QString phaseSymbol() const { return phaseSymbol(state()); }
    [[nodiscard]] Tint phaseTint() const { return phaseTint(state()); }
    // "red", "secondary", "accent" or empty, as QML compares it.
    [[nodiscard]] QString phaseTintName() const;
    [[nodiscard]] QString timeText() const { return timeString(state().elapsed); }

    // The pill's first line and its symbol, the first phase that applies: recording,
    // transcribing, writing the note; none of them reads "Elaborazione…" with no symbol.
    [[nodiscard]] static QString pillStatus(const State &state);
    [[nodiscard]] static QString phaseSymbol(const State &state);
    [[nodiscard]] static Tint phaseTint(const State &state);
    // Whole seconds as "mm:ss"; the minutes never roll over into hours (3725 s: "62:05").
    [[nodiscard]] static QString timeString(double seconds);

    Q_INVOKABLE void toggleRecording();
    // The meeting being recorded, else home.
    Q_INVOKABLE void openLiveMeeting();
    Q_INVOKABLE void newNote();
    Q_INVOKABLE void newProject();
    Q_INVOKABLE void startSelecting();

Q_SIGNALS:
    void viewChanged();
    void stateChanged();

private:
    void attachRecorder();

    QPointer<ContentViewModel> m_view;
    QPointer<RecorderModel> m_recorder;
};
