#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// The application's menu commands, for the windows' menus and shortcuts: start or stop a
// recording, focus the search field, the online guide, the update check, the settings window.
// The focus request is a signal the main window's root view answers.
class AppCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The host of the online guide.
    static inline const QString guideHost = QStringLiteral("norvane.app");

    struct Handlers {
        std::function<void()> toggleRecording;
        std::function<void()> checkUpdates;
        std::function<void()> openSettings;
        std::function<void(const QUrl &)> openUrl;
        std::function<void()> quit;
    };

    static AppCommands &shared();
    static AppCommands *create(QQmlEngine *, QJSEngine *engine);

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void focusSearch();
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void checkUpdates();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void quit();

    // "/en/guide" for an English interface, "/guida" for any other.
    [[nodiscard]] static QUrl helpUrl(const QString &languageCode);

Q_SIGNALS:
    void focusSearchRequested();

private:
    // Only the shared instance: a QML engine must take it rather than make its own.
    AppCommands() = default;

    Handlers m_handlers;
};
