#pragma once

#include "Core/audio/AudioArchive.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The audio space block of the storage page: the space the meeting folders take, and the two
// ways of freeing it (compressing, or moving to the Trash, the audio of meetings older than 90
// days). Counting and compressing run off the main thread.
class AudioSpaceModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsViewModel")
    Q_PROPERTY(bool counted READ counted NOTIFY statsChanged)
    Q_PROPERTY(QString archiveText READ archiveText NOTIFY statsChanged)
    Q_PROPERTY(QString recordingsText READ recordingsText NOTIFY statsChanged)
    Q_PROPERTY(QString notesText READ notesText NOTIFY statsChanged)
    Q_PROPERTY(bool offersCompression READ offersCompression NOTIFY statsChanged)
    Q_PROPERTY(QString compressibleText READ compressibleText NOTIFY statsChanged)
    Q_PROPERTY(bool showsLightestNote READ showsLightestNote NOTIFY statsChanged)
    Q_PROPERTY(bool offersDeletion READ offersDeletion NOTIFY statsChanged)
    Q_PROPERTY(int token READ token NOTIFY tokenChanged)
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool showDeleteAudio READ showDeleteAudio WRITE setShowDeleteAudio NOTIFY showDeleteAudioChanged)

public:
    static constexpr int olderThanDays = 90;

    explicit AudioSpaceModel(QObject *parent = nullptr);

    // The folders worked on; the library's meetings and its trash unless set (tests).
    void setFolders(std::function<QStringList()> folders);
    [[nodiscard]] QStringList folders() const;

    [[nodiscard]] const std::optional<AudioArchive::Stats> &stats() const { return m_stats; }
    [[nodiscard]] bool counted() const { return m_stats.has_value(); }
    [[nodiscard]] QString archiveText() const;
    [[nodiscard]] QString recordingsText() const;
    [[nodiscard]] QString notesText() const;
    [[nodiscard]] bool offersCompression() const;
    [[nodiscard]] QString compressibleText() const;
    [[nodiscard]] bool showsLightestNote() const;
    [[nodiscard]] bool offersDeletion() const;
    [[nodiscard]] int token() const { return m_token; }
    [[nodiscard]] bool working() const { return m_working; }
    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] bool showDeleteAudio() const { return m_showDeleteAudio; }
    void setShowDeleteAudio(bool show);

    // A size as the desktop writes file sizes (decimal units).
    [[nodiscard]] static QString sizeText(qint64 bytes);

    // Counts the folders and keeps the figures, unless a newer count began meanwhile.
    QCoro::Task<> loadAudioStats();
    Q_INVOKABLE void load();
    // Drops the figures and counts again.
    Q_INVOKABLE void recount();
    Q_INVOKABLE void compressOldAudio();
    QCoro::Task<> compress();
    Q_INVOKABLE void deleteOldAudio();

Q_SIGNALS:
    void statsChanged();
    void tokenChanged();
    void workingChanged();
    void messageChanged();
    void showDeleteAudioChanged();

private:
    void setStats(std::optional<AudioArchive::Stats> stats);
    void setMessage(const QString &message);

    std::function<QStringList()> m_folders;
    std::optional<AudioArchive::Stats> m_stats;
    int m_token = 0;
    bool m_working = false;
    QString m_message;
    bool m_showDeleteAudio = false;
};
