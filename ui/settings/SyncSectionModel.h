#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AudioSpaceModel;
class SyncDamagedModel;
class SyncEngine;

// The sync page over the engine's published state: the two switches, the three status rows,
// a pass on demand and the way to a full resync; the records whose copy on the server is
// damaged, with the way out of each; and, before sync is set up, the form that sets it up with
// the steps and checks of `norvane --sync-setup`.
class SyncSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsViewModel")
    Q_PROPERTY(QString serviceName READ serviceName CONSTANT)
    Q_PROPERTY(bool enabledByUser READ enabledByUser NOTIFY switchesChanged)
    Q_PROPERTY(bool syncsAudio READ syncsAudio NOTIFY switchesChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(Tint stateTint READ stateTint NOTIFY stateChanged)
    Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY stateChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY stateChanged)
    Q_PROPERTY(bool buttonsEnabled READ buttonsEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool backfilling READ backfilling NOTIFY backfillingChanged)
    Q_PROPERTY(bool configured READ configured NOTIFY setupChanged)
    Q_PROPERTY(bool canSetUp READ canSetUp CONSTANT)
    Q_PROPERTY(QString connection READ connection NOTIFY setupChanged)
    Q_PROPERTY(bool settingUp READ settingUp NOTIFY setupChanged)
    Q_PROPERTY(QString setupError READ setupError NOTIFY setupChanged)
    Q_PROPERTY(QString setupDone READ setupDone NOTIFY setupChanged)
    Q_PROPERTY(SyncDamagedModel *damaged READ damaged CONSTANT)
    Q_PROPERTY(QString damagedText READ damagedText NOTIFY damagedChanged)

public:
    enum class Tint { secondary, green, red };
    Q_ENUM(Tint)

    explicit SyncSectionModel(QObject *parent = nullptr);

    // The engine it shows; the shared one unless another is handed in (tests).
    void setEngine(SyncEngine *engine);
    [[nodiscard]] SyncEngine *engine() const;
    // The block recounted after the backfill.
    void setAudioSpace(AudioSpaceModel *audio) { m_audio = audio; }
    // What the backfill and the audio space work on; audioFolders() unless set (tests).
    void setFolders(std::function<QStringList()> folders) { m_folders = std::move(folders); }

    // Every meeting folder of the library in the store's order, then those in its trash.
    [[nodiscard]] static QStringList audioFolders();

    [[nodiscard]] QString serviceName() const;
    [[nodiscard]] bool enabledByUser() const;
    [[nodiscard]] bool syncsAudio() const;
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] Tint stateTint() const;
    [[nodiscard]] QString lastSyncText() const;
    [[nodiscard]] QString pendingText() const;
    [[nodiscard]] bool failed() const;
    [[nodiscard]] QString failureMessage() const;
    // "Sincronizza adesso" and the resync: not during a pass, nor with sync off.
    [[nodiscard]] bool buttonsEnabled() const;
    [[nodiscard]] bool backfilling() const { return m_backfilling; }

    Q_INVOKABLE void setSyncEnabled(bool enabled);
    QCoro::Task<> switchSync(bool enabled);
    // Stores "syncAudio"; on, it makes the missing compressed copies, then recounts and syncs.
    Q_INVOKABLE void setAudioSync(bool on);
    QCoro::Task<> backfill();
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void resync();

    // Set up: a server was named (or the engine has its layer).
    [[nodiscard]] bool configured() const;
    [[nodiscard]] static bool canSetUp();
    // The connection last set up, to start the form from.
    [[nodiscard]] QString connection() const;
    [[nodiscard]] bool settingUp() const { return bool(m_setupCancel); }
    [[nodiscard]] QString setupError() const { return m_setupError; }
    [[nodiscard]] QString setupDone() const { return m_setupDone; }
    // Joins the server and switches sync on; the outcome shows in setupError or setupDone.
    Q_INVOKABLE void setUp(const QString &connection, const QString &password, const QString &passphrase);
    QCoro::Task<> runSetUp(QString connection, QString password, QString passphrase);
    // Stops waiting: nothing of a set-up under way is kept.
    Q_INVOKABLE void cancelSetUp();

    [[nodiscard]] SyncDamagedModel *damaged() const { return m_damaged; }
    [[nodiscard]] QString damagedText() const;
    // This computer's copy in place of the server's damaged one.
    Q_INVOKABLE void replace(const QString &recordName);

Q_SIGNALS:
    void switchesChanged();
    void stateChanged();
    void backfillingChanged();
    void setupChanged();
    void damagedChanged();

private:
    QPointer<SyncEngine> m_engine;
    QPointer<AudioSpaceModel> m_audio;
    std::function<QStringList()> m_folders;
    QMetaObject::Connection m_engineConnection;
    QMetaObject::Connection m_damagedConnection;
    bool m_backfilling = false;
    SyncDamagedModel *m_damaged = nullptr;
    std::shared_ptr<bool> m_setupCancel; // set while a set-up runs
    QString m_setupError;
    QString m_setupDone;
};
