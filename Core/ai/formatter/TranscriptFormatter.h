#pragma once

#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class AIManager;
class MeetingStore;

// Has the AI rewrite a meeting's raw "transcript.txt" word for word into a readable
// "transcript-formatted.txt" beside it; the raw transcript is never changed. A long
// transcript goes in pieces, and after each piece the text so far and the position reached
// are saved, so that a job that fails or is interrupted resumes at the next `format` of the
// same, unchanged transcript. One meeting at a time. Main thread only.
class TranscriptFormatter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString activeMeetingID READ activeMeetingIDText NOTIFY activeMeetingIDChanged)
    Q_PROPERTY(int done READ done NOTIFY progressChanged)
    Q_PROPERTY(int total READ total NOTIFY progressChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(QString lastErrorMeetingID READ lastErrorMeetingIDText NOTIFY lastErrorChanged)

public:
    // The most words of one piece sent to the AI.
    static constexpr int s_pieceWords = 2200;

    static TranscriptFormatter &shared();

    // A formatter of its own (tests); `options` reach its AIService.
    explicit TranscriptFormatter(AIService::Options options = {}, QObject *parent = nullptr);
    ~TranscriptFormatter() override;

    const std::optional<QString> &activeMeetingID() const { return m_activeMeetingID; }
    QString activeMeetingIDText() const { return m_activeMeetingID.value_or(QString()); }
    int done() const { return m_done; }
    int total() const { return m_total; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QString lastErrorMeetingIDText() const { return m_lastErrorMeetingID.value_or(QString()); }
    // The last failure when it belongs to that meeting.
    Q_INVOKABLE [[nodiscard]] QString lastErrorFor(const QString &meetingID) const;
    [[nodiscard]] std::optional<QString> lastError(const QString &meetingID) const;

    // Where the provider, the model and the key are read (by default AIManager::shared()).
    void setManager(AIManager *manager);

    // Starts formatting the meeting's transcript and returns; ignored while a job runs.
    Q_INVOKABLE void format(const Meeting &meeting, MeetingStore *store);
    // "Annulla": the run under way stops after what it saved; the next run resumes there.
    Q_INVOKABLE bool cancel();

    // Pieces of at most `maxWords` words, each but the last ending at the last sentence end
    // among its last 250 words when there is one. A text that fits comes back unchanged.
    [[nodiscard]] static QStringList splitForFormatting(const QString &text, int maxWords);
    // The number of runs of characters that are not white space.
    [[nodiscard]] static int wordCount(const QString &text);

    // Formats one chunk. A reply cut off at the output limit has its chunk halved and the
    // halves formatted as fragments, at most twice over; no key test (the caller made it).
    static QCoro::Task<std::expected<QString, AIService::AIError>> runFormat(AIService ai,
        QString chunk,
        bool isFragment,
        AIProvider provider,
        QString model,
        QString apiKey,
        QStringList knownNames,
        int splits);

    // The SHA-256 of the raw transcript kept with the saved progress (hex).
    [[nodiscard]] static QString rawDigest(const QString &raw);

Q_SIGNALS:
    void activeMeetingIDChanged();
    void progressChanged();
    void lastErrorChanged();

private:
    struct Job {
        Meeting meeting;
        QString raw;
        AIProvider provider = AIProvider::norvane;
        QString apiKey;
        QStringList knownNames;
        int start = 0;
        QString soFar;
        qint64 rawLen = 0;
        QString rawHash;
    };

    static QCoro::Task<> run(QPointer<TranscriptFormatter> self, AIService ai, Job job);
    // The piece to start at and the text so far, from the saved progress.
    static std::pair<int, QString> resumePoint(const Meeting &meeting, qint64 rawLen, const QString &rawHash);
    static void saveProgress(const Job &job, const QString &soFar, int done, int total);
    static void clearProgress(const Meeting &meeting);

    void finish(const QString &text, const Meeting &meeting);
    void failed(const AIService::AIError &error, const QString &meetingID);
    void fail(const QString &message, const QString &meetingID);
    void setProgress(int done, int total);
    void setActive(const std::optional<QString> &meetingID);
    void setLastError(const std::optional<QString> &error, const std::optional<QString> &meetingID);
    AIManager &manager() const;

    std::optional<QString> m_activeMeetingID;
    int m_done = 0;
    int m_total = 0;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastErrorMeetingID;

    AIService m_ai;
    AIService::StopHandle m_stop;
    QPointer<AIManager> m_manager;
};
