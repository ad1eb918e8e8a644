#pragma once

#include "Core/ai/AIManager.h"
#include "Core/ai/AIProvider.h"
#include "Core/recorder/RecorderModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The AI page of the settings: the provider, model, template and detail pickers over AIManager,
// and the key block whose saves and removals keep the recorder's apiKeyConfigured current. The
// typed key is the only state of its own; everything else is read from the manager when asked.
// Main thread only.
class AISectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AIManager *manager READ manager WRITE setManager NOTIFY managerChanged)
    Q_PROPERTY(RecorderModel *recorder READ recorder WRITE setRecorder NOTIFY recorderChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(QStringList providerLabels READ offeredLabels NOTIFY stateChanged)
    Q_PROPERTY(bool providerChosen READ providerChosen NOTIFY stateChanged)
    Q_PROPERTY(QString choiceNote READ choiceNote NOTIFY stateChanged)
    Q_PROPERTY(int providerIndex READ providerIndex WRITE setProviderIndex NOTIFY stateChanged)
    Q_PROPERTY(QString providerLabel READ providerLabel NOTIFY stateChanged)
    Q_PROPERTY(bool needsKey READ needsKey NOTIFY stateChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY stateChanged)
    Q_PROPERTY(bool loadingModels READ loadingModels NOTIFY stateChanged)

    Q_PROPERTY(QStringList modelLabels READ modelLabels NOTIFY stateChanged)
    Q_PROPERTY(QStringList modelIDs READ modelIDs NOTIFY stateChanged)
    Q_PROPERTY(int modelIndex READ modelIndex WRITE setModelIndex NOTIFY stateChanged)
    Q_PROPERTY(QStringList templateNames READ templateNames CONSTANT)
    Q_PROPERTY(int templateIndex READ templateIndex WRITE setTemplateIndex NOTIFY stateChanged)
    Q_PROPERTY(QStringList detailLabels READ detailLabels CONSTANT)
    Q_PROPERTY(int detailIndex READ detailIndex WRITE setDetailIndex NOTIFY stateChanged)

    Q_PROPERTY(QString keyInput READ keyInput WRITE setKeyInput NOTIFY keyInputChanged)
    Q_PROPERTY(bool canSaveKey READ canSaveKey NOTIFY keyInputChanged)
    Q_PROPERTY(QString keyPlaceholder READ keyPlaceholder NOTIFY stateChanged)
    Q_PROPERTY(QString configuredText READ configuredText NOTIFY stateChanged)
    Q_PROPERTY(QUrl keyPage READ keyPage NOTIFY stateChanged)
    Q_PROPERTY(QString keyNote READ keyNote CONSTANT)

public:
    // Over the shared manager and recorder until others are handed in.
    explicit AISectionModel(QObject *parent = nullptr);
    ~AISectionModel() override;

    AIManager *manager() const { return m_manager; }
    void setManager(AIManager *manager);
    RecorderModel *recorder() const { return m_recorder; }
    void setRecorder(RecorderModel *recorder);

    // Whether the page is on screen: coming into view refreshes the provider's models, and only
    // while shown does a change of provider refresh them and rewrite apiKeyConfigured.
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    static QStringList providerLabels();
    // The labels of the providers this build offers, in the picker's order.
    QStringList offeredLabels() const;
    // A provider this build can use is chosen (without the service, none is at first).
    bool providerChosen() const;
    // What the page says above the picker: without a built-in service, that a key is needed.
    QString choiceNote() const;
    [[nodiscard]] static QString providerLabel(AIProvider provider);
    // The provider's public page for API keys; empty for the hosted provider.
    [[nodiscard]] static QUrl keyPage(AIProvider provider);

    int providerIndex() const;
    void setProviderIndex(int index);
    QString providerLabel() const;
    bool needsKey() const;
    bool hasKey() const;
    bool loadingModels() const;

    // The selected provider's models: labels through the interface's translation.
    QStringList modelLabels() const;
    QStringList modelIDs() const;
    // -1 when the current model is not in the list.
    int modelIndex() const;
    void setModelIndex(int index);
    static QStringList templateNames();
    int templateIndex() const;
    void setTemplateIndex(int index);
    static QStringList detailLabels();
    int detailIndex() const;
    void setDetailIndex(int index);

    QString keyInput() const { return m_keyInput; }
    void setKeyInput(const QString &text);
    // Spaces and tabs alone do not enable saving; line breaks do (and then save nothing).
    bool canSaveKey() const;
    QString keyPlaceholder() const;
    QString configuredText() const;
    QUrl keyPage() const;
    static QString keyNote();

    // Stores the typed key for the selected provider, empties the field, rewrites
    // apiKeyConfigured and fetches the provider's models.
    Q_INVOKABLE void saveKey();
    // Deletes the selected provider's key (and its fetched list) and rewrites apiKeyConfigured.
    Q_INVOKABLE void removeKey();
    Q_INVOKABLE void openKeyPage();

    // Opens a page in the browser; the desktop's handler unless a test sets its own.
    using Opener = std::function<void(const QUrl &)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

Q_SIGNALS:
    void managerChanged();
    void recorderChanged();
    void shownChanged();
    void stateChanged();
    void keyInputChanged();

private:
    void connectManager();
    void syncKeyState();
    AIProvider provider() const;
    QList<AIProvider> offered() const;

    QPointer<AIManager> m_manager;
    QPointer<RecorderModel> m_recorder;
    QMetaObject::Connection m_managerChanged;
    QMetaObject::Connection m_providerChanged;
    bool m_shown = false;
    QString m_keyInput;
    Opener m_opener;
};
