#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

class AudioSpaceModel;
class SyncEngine;

// The sync page over the engine's published state: the two switches, the three status rows,
// a pass on demand and the way to a full resync.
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

Q_SIGNALS:
    void switchesChanged();
    void stateChanged();
    void backfillingChanged();

private:
    QPointer<SyncEngine> m_engine;
    QPointer<AudioSpaceModel> m_audio;
    std::function<QStringList()> m_folders;
    QMetaObject::Connection m_engineConnection;
    bool m_backfilling = false;
};
