#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class FolderRevealer;
class RecorderModel;

// The storage page: where the notes are, the warnings about the folder they are in, the switch
// that keeps the mixed audio, the export of every note and the settings backup.
class StorageSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SettingsViewModel")
    Q_PROPERTY(QString cloudService READ cloudService NOTIFY foldersChanged)
    Q_PROPERTY(bool showsCloudCard READ showsCloudCard NOTIFY foldersChanged)
    Q_PROPERTY(bool showsMigratedNotice READ showsMigratedNotice NOTIFY foldersChanged)
    Q_PROPERTY(bool keepAudio READ keepAudio WRITE setKeepAudio NOTIFY keepAudioChanged)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
    // What the last export of every note wrote, and where, or why some were not written.
    Q_PROPERTY(QString exportResult READ exportResult NOTIFY exportingChanged)
    Q_PROPERTY(bool exportFailed READ exportFailed NOTIFY exportingChanged)
    Q_PROPERTY(QString importNote READ importNote NOTIFY importNoteChanged)

public:
    explicit StorageSectionModel(QObject *parent = nullptr);

    [[nodiscard]] QString cloudService() const;
    [[nodiscard]] bool showsCloudCard() const;
    [[nodiscard]] bool showsMigratedNotice() const;
    // Reads the folders again (after a move of the notes).
    Q_INVOKABLE void refresh();

    // On while the recorder keeps the mixed audio ("deleteAudioAfter" false).
    [[nodiscard]] bool keepAudio() const;
    void setKeepAudio(bool keep);

    [[nodiscard]] bool exporting() const { return m_exporting; }
    [[nodiscard]] QString exportResult() const { return m_exportResult; }
    [[nodiscard]] bool exportFailed() const { return m_exportFailed; }
    // Asks for a folder, writes what every meeting holds there off the main thread (LibraryExport),
    // then says how many went where and shows the folder when something was written.
    Q_INVOKABLE void exportAllNotes();
    QCoro::Task<> exportNotes();
    // The previous notes folder, selected in the file manager.
    Q_INVOKABLE void revealMigratedFrom();

    Q_INVOKABLE void exportPrefs(bool includeKeys);
    // Whether a backup was read and applied.
    Q_INVOKABLE bool importPrefs();
    // What the last import left out, for its alert; empty when it took everything.
    [[nodiscard]] QString importNote() const { return m_importNote; }

    // Tests: whether sync counts as available, and who shows folders.
    static void setSyncAvailableForTesting(std::optional<bool> available);
    static void setRevealer(std::shared_ptr<FolderRevealer> revealer);

Q_SIGNALS:
    void foldersChanged();
    void keepAudioChanged();
    void exportingChanged();
    void importNoteChanged();
    // The export finished: the names written.
    void exported(const QStringList &names);

private:
    static bool syncAvailable();
    static FolderRevealer &revealer();

    QPointer<RecorderModel> m_recorder;
    bool m_exporting = false;
    QString m_exportResult;
    bool m_exportFailed = false;
    QString m_importNote;
};
