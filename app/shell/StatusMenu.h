#pragma once

#include "Core/store/CalEvent.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The status item's menu and picture as data, so that both follow the recorder's state in
// one place and a test can read them without a panel.
class StatusMenu
{
    Q_DECLARE_TR_FUNCTIONS(StatusMenu)

public:
    enum class Action {
        none,
        joinMenuCall,
        prepareMenuNote,
        openWindow,
        toggleRecording,
        markMoment,
        togglePause,
        openQuickNote,
        toggleAutoRecord,
        toggleLogin,
        installUpdateNow,
        checkUpdates,
        quit,
    };

    struct Row {
        bool separator = false;
        QString title;
        Action action = Action::none;
        QString symbol; // the icon's symbol name (the icon table maps it); empty for none
        QKeySequence shortcut;
        std::optional<bool> checked; // none: not a toggle
        bool brandIcon = false; // the application's own icon

        [[nodiscard]] bool enabled() const { return action != Action::none; }
    };

    // What the menu is built from, read at each rebuild.
    struct State {
        bool isRecording = false;
        bool isPaused = false;
        std::optional<CalEvent> nextEvent; // ignored while recording
        bool autoRecordEnabled = false;
        bool loginEnabled = false;
        std::optional<QString> readyUpdateVersion; // an update ready to install
        std::optional<QString> updateProblem; // why the last update was not installed (a discarded download)
        QString interfaceLanguage = QStringLiteral("it"); // the time of the next call follows it
    };

    // What the picture is chosen from.
    struct PictureState {
        bool flashing = false; // a moment was marked a moment ago
        bool isRecording = false;
        bool isPaused = false;
        bool isTranscribing = false;
        bool isGeneratingNotes = false;
        double elapsed = 0;
    };

    [[nodiscard]] static QList<Row> rows(const State &state);
    // The picture of the first matching state: the bookmark, the bars or the dot with the clock,
    // the brand mark with "Elaboro…", the brand mark alone.
    [[nodiscard]] static QImage picture(const PictureState &state, const QColor &ink, qreal devicePixelRatio = 2);
    // The texts a panel shows beside or instead of the picture.
    [[nodiscard]] static QString toolTip(const PictureState &state);
    // The symbolic icon of the same state, which a panel recolours for its own background: the
    // picture is the item's pixmap for panels that take no icon by name.
    [[nodiscard]] static QString iconName(const PictureState &state);
    // Every name iconName gives, for the icons installed with the application.
    [[nodiscard]] static QStringList iconNames();
    // "&" marks a mnemonic in a menu title; a calendar's text shows it as it is.
    [[nodiscard]] static QString escapedTitle(const QString &text);
};
