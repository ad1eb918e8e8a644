#pragma once

#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/files/QAPair.h"
#include "Core/store/Meeting.h"
#include "ui/detail/ChatListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class AIManager;
class MeetingPageContext;
class MeetingStore;
class PageNotice;
class ProfileContext;

// The questions tab of a meeting page: a chat about the meeting, kept in its "chat.json", whose
// answers go into the personal notes on request. The page keeps the notes; the tab is handed
// what it needs of them.
class QuestionsTab : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting page holds its questions")
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(bool asking READ asking NOTIFY askingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int errorRemedy READ errorRemedy NOTIFY errorChanged)
    Q_PROPERTY(ChatListModel *chatModel READ chatModel CONSTANT)

public:
    // What the tab reaches of the page's personal notes.
    struct Notes {
        // Writes the drafts now, so that a question's dossier reads the notes as on screen.
        std::function<void()> flush;
        // Appends after the notes and writes at once; false when the write failed.
        std::function<bool(const QString &)> append;
    };

    // `profile` tells the requests about the user; the store builds their dossier.
    QuestionsTab(const MeetingPageContext &context,
        PageNotice &notice,
        MeetingStore *store,
        Notes notes,
        const ProfileContext &profile,
        QObject *parent = nullptr);

    // Where the AI settings, the profile and the request options come from; unset: the
    // application's shared settings and default options (tests give their own).
    void setAIManager(AIManager *manager) { m_aiManager = manager; }
    void setProfile(const ProfileContext &profile) { m_profile = &profile; }
    void setAIOptions(const AIService::Options &options);

    QString question() const { return m_question; }
    void setQuestion(const QString &text);
    bool asking() const { return m_asking; }
    QString error() const { return m_error.value_or(QString()); }
    int errorRemedy() const { return m_error ? m_remedy : 0; }
    ChatListModel *chatModel() const { return m_chatModel; }
    const QList<QAPair> &chat() const { return m_chat; }

    // The meeting's "chat.json", as the page shows it.
    void load();
    // "chat.json" changed on disk: taken in unless a question is on its way.
    void reloadFromDisk();
    // The personal notes now, for the pairs' saved marks.
    void setNotes(const QString &notes);

    // Sends the question field about this meeting; returns before the answer comes.
    Q_INVOKABLE void ask();
    // "Annulla" of the question under way: it ends at once and shows no failure.
    Q_INVOKABLE bool cancel();
    // "Riprova" of a failure: the failed question again, as it was asked.
    Q_INVOKABLE void retry();
    // "Pulisci": the conversation emptied and "chat.json" removed.
    Q_INVOKABLE void clear();
    // The notes hold "### " and the question.
    [[nodiscard]] bool answerSaved(const QString &question) const;
    // "Salva nelle mie note" of the pair at that row.
    Q_INVOKABLE bool saveAnswer(int row);

Q_SIGNALS:
    void questionChanged();
    void askingChanged();
    void errorChanged();

private:
    AIManager &aiManager() const;
    void setAsking(bool on);
    void setError(const std::optional<QString> &error, int remedy = 0);
    void chatChanged();
    static QCoro::Task<> askInBackground(QPointer<QuestionsTab> tab,
        QPointer<MeetingStore> store,
        QPointer<AIManager> manager,
        AIService ai,
        const ProfileContext *profile,
        Meeting meeting,
        QString question,
        QList<QAPair> history,
        AIProvider provider,
        QString key,
        qsizetype index,
        QUuid pairId);
    void answered(qsizetype index, const QUuid &pairId, const std::expected<QString, AIService::AIError> &answer);

    const MeetingPageContext &m_context;
    PageNotice &m_notice;
    QPointer<MeetingStore> m_store;
    Notes m_notes;
    const ProfileContext *m_profile = nullptr;
    QPointer<AIManager> m_aiManager;
    std::unique_ptr<AIService> m_ai;
    ChatListModel *m_chatModel = nullptr;
    QList<QAPair> m_chat;
    QString m_question;
    bool m_asking = false;
    std::optional<QString> m_error;
    int m_remedy = 0;
    QString m_personalNotes;
    QUuid m_pendingPair;
    // The question under way, cancellable, and what a retry sends again.
    AIService::StopHandle m_askStop;
    QString m_failedQuestion;
};
