#pragma once

#include "Core/ai/AIService.h"
#include "Core/ai/questions/CrossQA.h"
#include "Core/ai/questions/MeetingQuestions.h"
#include "Core/store/CalEvent.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class AIManager;
class MeetingStore;
class ProfileContext;

// The conversation of the question page across all meetings. Lives as long as the main
// window; nothing of it is written to disk. Main thread only.
class AskAllModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<CrossQA> chat READ chat WRITE setChat NOTIFY chatChanged)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(int errorRemedy READ errorRemedy NOTIFY errorChanged)
    Q_PROPERTY(bool autorun READ autorun WRITE setAutorun NOTIFY autorunChanged)

public:
    using EventsSource = std::function<QList<CalEvent>()>;

    explicit AskAllModel(QObject *parent = nullptr);
    // `options` reach the model's own AIService (tests shorten its time-outs).
    explicit AskAllModel(AIService::Options options, QObject *parent = nullptr);
    ~AskAllModel() override;

    const QList<CrossQA> &chat() const { return m_chat; }
    void setChat(const QList<CrossQA> &chat);
    const QString &question() const { return m_question; }
    void setQuestion(const QString &question);
    bool asking() const { return m_asking; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    // 0 nothing, 1 a retry, 2 the AI settings first.
    int errorRemedy() const { return m_error ? m_remedy : 0; }
    bool autorun() const { return m_autorun; }
    void setAutorun(bool autorun);

    // Where the provider, the model and the key are read (by default AIManager::shared()).
    void setManager(AIManager *manager);
    // The upcoming calendar commitments, in the calendar's order (none until set).
    void setEventsSource(EventsSource events);
    // What the AI is told about the user (not owned; none tells nothing).
    void setProfile(const ProfileContext *profile);

    // Starts answering the current question; returns at once. A blank question, or one
    // asked while another is being answered, does nothing.
    Q_INVOKABLE void ask(MeetingStore *store);
    // "Annulla": the question under way ends; it goes back into the field.
    Q_INVOKABLE bool cancel();
    // "Riprova": the question that failed, asked again as it was.
    Q_INVOKABLE void retry(MeetingStore *store);
    // The page's "Pulisci" clears it along with the chat.
    void setError(const std::optional<QString> &error, int remedy = 0);

Q_SIGNALS:
    void chatChanged();
    void questionChanged();
    void askingChanged();
    void errorChanged();
    void autorunChanged();

private:
    void setAsking(bool asking);
    void answered(qsizetype index, const QUuid &id, const MeetingQuestions::Answer &answer);

    AIManager &manager() const;

    QList<CrossQA> m_chat;
    QString m_question;
    bool m_asking = false;
    std::optional<QString> m_error;
    int m_remedy = 0;
    QString m_failedQuestion;
    AIService::StopHandle m_stop;
    bool m_autorun = false;

    AIService m_ai;
    QPointer<AIManager> m_manager;
    EventsSource m_events;
    const ProfileContext *m_profile = nullptr;
};
