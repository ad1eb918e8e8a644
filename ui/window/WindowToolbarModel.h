#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class ContentViewModel;
class RecorderModel;
class SyncEngine;

// The window's toolbar: back, home, the sync indicator, refresh, the import menu and settings.
// It keeps no state of its own beyond the sync status it shows; its actions set the window's fields.
class WindowToolbarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/window/ContentViewModel.h")
    Q_PROPERTY(ContentViewModel *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool backEnabled READ backEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool homeEnabled READ homeEnabled NOTIFY stateChanged)
    Q_PROPERTY(SyncStatus syncStatus READ syncStatus WRITE setSyncStatus NOTIFY syncChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage WRITE setSyncMessage NOTIFY syncChanged)
    Q_PROPERTY(bool syncIndicatorShown READ syncIndicatorShown NOTIFY syncChanged)
    Q_PROPERTY(QString syncSymbol READ syncSymbol NOTIFY syncChanged)
    Q_PROPERTY(bool syncFailed READ syncFailed NOTIFY syncChanged)
    Q_PROPERTY(QString syncHelp READ syncHelp NOTIFY syncChanged)
    Q_PROPERTY(bool importEnabled READ importEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString importHelp READ importHelp CONSTANT)
    Q_PROPERTY(bool providerUsable READ providerUsable NOTIFY stateChanged)
    Q_PROPERTY(QString settingsSymbol READ settingsSymbol NOTIFY stateChanged)
    Q_PROPERTY(QString settingsHelp READ settingsHelp NOTIFY stateChanged)

public:
    // The sync engine's status, as the view's engine publishes it (off without one).
    enum class SyncStatus {
        off,
        idle,
        syncing,
        failed,
    };
    Q_ENUM(SyncStatus)

    explicit WindowToolbarModel(QObject *parent = nullptr);

    [[nodiscard]] ContentViewModel *view() const { return m_view; }
    void setView(ContentViewModel *view);

    [[nodiscard]] bool backEnabled() const;
    [[nodiscard]] bool homeEnabled() const;

    [[nodiscard]] SyncStatus syncStatus() const { return m_syncStatus; }
    void setSyncStatus(SyncStatus status);
    // The failure's message.
    [[nodiscard]] QString syncMessage() const { return m_syncMessage; }
    void setSyncMessage(const QString &message);
    [[nodiscard]] bool syncIndicatorShown() const;
    [[nodiscard]] QString syncSymbol() const;
    [[nodiscard]] bool syncFailed() const { return m_syncStatus == SyncStatus::failed; }
    // The status's help, the tooltip of the indicator and of refresh.
    [[nodiscard]] QString syncHelp() const;

    [[nodiscard]] bool importEnabled() const;
    [[nodiscard]] static QString importHelp();
    [[nodiscard]] bool providerUsable() const;
    [[nodiscard]] QString settingsSymbol() const;
    [[nodiscard]] QString settingsHelp() const;

    Q_INVOKABLE void back();
    Q_INVOKABLE void home();
    Q_INVOKABLE void openSyncSettings();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void importFromFile();
    Q_INVOKABLE void importFromLink();
    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void viewChanged();
    void stateChanged();
    void syncChanged();

private:
    void watchRecorder();
    void watchSync();
    void followSync();

    QPointer<ContentViewModel> m_view;
    QPointer<RecorderModel> m_recorder;
    QPointer<SyncEngine> m_sync;
    SyncStatus m_syncStatus = SyncStatus::off;
    QString m_syncMessage;
};
