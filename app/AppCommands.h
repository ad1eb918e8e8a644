#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

// The application's menu commands, for the windows' menus and shortcuts: start or stop a
// recording, focus the search field, the help, the update check, the settings window. The focus
// and help requests are signals the main window answers.
class AppCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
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

    // The online guide in that language ("/en/guide" for English, "/guida" for any other) on
    // the maker's site, where the build names one that exists; else none.
    [[nodiscard]] static std::optional<QUrl> guideUrl(const QString &languageCode, const QUrl &site);

Q_SIGNALS:
    void focusSearchRequested();
    // A build without a guide to open: the window tells what help there is.
    void helpRequested();

private:
    // Only the shared instance: a QML engine must take it rather than make its own.
    AppCommands() = default;

    Handlers m_handlers;
};
