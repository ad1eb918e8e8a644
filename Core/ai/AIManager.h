#pragma once

#include "Core/ai/AIModel.h"
#include "Core/ai/AIProvider.h"
#include "Core/ai/RecordingUse.h"
#include "Core/ai/SummaryDetail.h"
#include "Core/ai/TranscriptionLanguage.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The AI settings: which provider and model the application uses, the default note
// template and detail level, the transcription language, the keys' state and the
// per-provider model lists. Lives on the main thread; every change is written to the
// user defaults at once and announced by its signal and by changed(). Every published
// value is a property, so views bind to it directly.
class AIManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AIProviders::AIProvider provider READ provider WRITE setProvider NOTIFY providerChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString templateID READ templateID WRITE setTemplateID NOTIFY templateIDChanged)
    Q_PROPERTY(SummaryDetails::SummaryDetail summaryDetail READ summaryDetail WRITE setSummaryDetail NOTIFY
            summaryDetailChanged)
    Q_PROPERTY(TranscriptionLanguages::TranscriptionLanguage transcriptionLanguage READ transcriptionLanguage WRITE
            setTranscriptionLanguage NOTIFY transcriptionLanguageChanged)
    Q_PROPERTY(
        RecordingUses::RecordingUse recordingUse READ recordingUse WRITE setRecordingUse NOTIFY templateIDChanged)
    Q_PROPERTY(QHash<QString, QList<AIModel>> fetchedModels READ fetchedModels NOTIFY fetchedModelsChanged)
    Q_PROPERTY(QSet<QString> loadingModels READ loadingModels NOTIFY loadingModelsChanged)
    Q_PROPERTY(bool serviceAvailable READ serviceAvailable NOTIFY providerChanged)
    Q_PROPERTY(bool providerChosen READ providerChosen NOTIFY providerChanged)

public:
    static AIManager &shared();

    struct Options {
        // Whether this build has the Norvane AI service; none: as its service host says.
        std::optional<bool> serviceAvailable;
    };

    // A fresh instance reading the shared defaults (tests; the application uses shared()).
    explicit AIManager(QObject *parent = nullptr);
    explicit AIManager(Options options, QObject *parent = nullptr);
    ~AIManager() override;

    AIProvider provider() const { return m_provider; }
    void setProvider(AIProvider provider);

    // The build has the Norvane AI service: its host is a real one.
    [[nodiscard]] static bool builtInService();
    bool serviceAvailable() const { return m_serviceAvailable; }
    // Stands a build with or without the service in for the one built (previews and tests).
    void setServiceAvailable(bool available);
    // The providers this build can use, in their order: the service only where it exists.
    Q_INVOKABLE [[nodiscard]] QList<AIProviders::AIProvider> offeredProviders() const;
    // A provider the build can use is chosen. Without the service, no stored choice (or a
    // stored "norvane" from a build that had it) and no key stored leave none chosen: every AI
    // feature then asks for a provider and a key before it sends anything.
    bool providerChosen() const;

    QString model() const { return m_model; }
    // An id that is not a plain token is refused (false) and never stored or sent.
    bool setModel(const QString &model);

    QString templateID() const { return m_templateID; }
    void setTemplateID(const QString &templateID);

    SummaryDetail summaryDetail() const { return m_summaryDetail; }
    void setSummaryDetail(SummaryDetail detail);

    TranscriptionLanguage transcriptionLanguage() const { return m_transcriptionLanguage; }
    void setTranscriptionLanguage(TranscriptionLanguage language);

    // The usage profile, a view of templateID.
    RecordingUse recordingUse() const;
    void setRecordingUse(RecordingUse use);

    // Provider raw value → the list that provider reported.
    QHash<QString, QList<AIModel>> fetchedModels() const { return m_fetchedModels; }
    QSet<QString> loadingModels() const { return m_loadingModels; }

    // The key of the chosen provider, read from the secret store now: empty for `norvane`,
    // none when no key is stored (and for `norvane` in a build without the service).
    [[nodiscard]] std::optional<QString> keyForCurrentProvider() const;
    Q_INVOKABLE [[nodiscard]] bool hasKey(AIProviders::AIProvider provider) const;
    // Whether the key (trimmed; a blank one is refused) is now stored.
    Q_INVOKABLE [[nodiscard]] bool saveKey(const QString &key, AIProviders::AIProvider provider);
    // Whether no key of the provider is left.
    Q_INVOKABLE [[nodiscard]] bool deleteKey(AIProviders::AIProvider provider);

    Q_INVOKABLE [[nodiscard]] QList<AIModel> models(AIProviders::AIProvider provider) const;
    // Starts fetching the provider's model list when it has a key and none is running.
    Q_INVOKABLE void refreshModels(AIProviders::AIProvider provider);

    // "aiModel_<provider>" with the per-provider default; ids that are not plain tokens read as absent.
    [[nodiscard]] static QString storedModel(AIProvider provider);
    // Larger models first, then by descending lower-cased id; stable.
    [[nodiscard]] static QList<AIModel> sortByPower(QList<AIModel> models);
    // The models a provider's model-list reply names, sorted by power: one per id (the first
    // listed), the id as the label where the reply's label is missing or blank.
    [[nodiscard]] static QList<AIModel> readAnthropicModels(const QByteArray &body);
    [[nodiscard]] static QList<AIModel> readOpenAIModels(const QByteArray &body);
    [[nodiscard]] static QList<AIModel> readGeminiModels(const QByteArray &body);

Q_SIGNALS:
    void providerChanged();
    void modelChanged();
    void templateIDChanged();
    void summaryDetailChanged();
    void transcriptionLanguageChanged();
    void fetchedModelsChanged();
    void loadingModelsChanged();
    // Any change of the settings above, and every key stored or deleted.
    void changed();

private:
    void applyFetched(AIProvider provider, const QList<AIModel> &models);

    // Each returns the list ordered by sortByPower, or an empty one on any failure.
    static QCoro::Task<QList<AIModel>> fetchAnthropic(QString key);
    static QCoro::Task<QList<AIModel>> fetchOpenAI(QString key);
    static QCoro::Task<QList<AIModel>> fetchGemini(QString key);

    bool m_serviceAvailable = true;
    AIProvider m_provider = AIProvider::norvane;
    QString m_model;
    QString m_templateID;
    SummaryDetail m_summaryDetail = SummaryDetail::standard;
    TranscriptionLanguage m_transcriptionLanguage = TranscriptionLanguage::auto_;
    QHash<QString, QList<AIModel>> m_fetchedModels;
    QSet<QString> m_loadingModels;
};
