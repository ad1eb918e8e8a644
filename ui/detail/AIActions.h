#pragma once

#include "Core/ai/AIProvider.h"
#include "Core/ai/AIService.h"
#include "Core/ai/questions/FollowUpResult.h"
#include "Core/store/Meeting.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AIManager;
class MeetingPageContext;
class MeetingStore;
class ProfileContext;

// The AI actions of a meeting page after the meeting: the follow-ups of the close card (one at a
// time, of any kind) and the self-review, whose reply is filed in the notebook. The page keeps
// the drafts; the actions are handed a way to read the AI one.
class AIActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting page holds its AI actions")
    Q_PROPERTY(bool hasFollowup READ hasFollowup NOTIFY followupChanged)
    Q_PROPERTY(QString followupId READ followupId NOTIFY followupChanged)
    Q_PROPERTY(int followupKind READ followupKindRaw NOTIFY followupChanged)
    Q_PROPERTY(QString followupText READ followupText NOTIFY followupChanged)
    Q_PROPERTY(int followupBusy READ followupBusyRaw NOTIFY followupChanged)
    Q_PROPERTY(QString followupError READ followupError NOTIFY followupChanged)
    Q_PROPERTY(int followupErrorRemedy READ followupErrorRemedy NOTIFY followupChanged)
    Q_PROPERTY(QVariantList followUpKinds READ followUpKinds CONSTANT)
    Q_PROPERTY(bool showDebrief READ showDebrief WRITE setShowDebrief NOTIFY debriefChanged)
    Q_PROPERTY(bool debriefBusy READ debriefBusy NOTIFY debriefChanged)
    Q_PROPERTY(bool hasDebriefResult READ hasDebriefResult NOTIFY debriefChanged)
    Q_PROPERTY(QString debriefResult READ debriefResultText NOTIFY debriefChanged)
    Q_PROPERTY(bool hasDebriefError READ hasDebriefError NOTIFY debriefChanged)
    Q_PROPERTY(QString debriefError READ debriefErrorText NOTIFY debriefChanged)
    Q_PROPERTY(int debriefErrorRemedy READ debriefErrorRemedy NOTIFY debriefChanged)

public:
    // `aiDraft` gives the AI note as on screen, for a follow-up asked again; `profile` tells the
    // requests about the user; the store files the self-review.
    AIActions(const MeetingPageContext &context,
        MeetingStore *store,
        std::function<QString()> aiDraft,
        const ProfileContext &profile,
        QObject *parent = nullptr);

    // Where the AI settings, the profile and the request options come from; unset: the
    // application's shared settings and default options (tests give their own).
    void setAIManager(AIManager *manager) { m_aiManager = manager; }
    void setProfile(const ProfileContext &profile) { m_profile = &profile; }
    void setAIOptions(const AIService::Options &options);

    const std::optional<FollowUpResult> &followup() const { return m_followup; }
    bool hasFollowup() const { return m_followup.has_value(); }
    QString followupId() const { return m_followup ? m_followup->id.toString(QUuid::WithoutBraces) : QString(); }
    int followupKindRaw() const { return m_followup ? int(m_followup->kind) : -1; }
    QString followupText() const { return m_followup ? m_followup->text : QString(); }
    const std::optional<FollowUpKind> &followupBusy() const { return m_followupBusy; }
    int followupBusyRaw() const { return m_followupBusy ? int(*m_followupBusy) : -1; }
    QString followupError() const { return m_followupError.value_or(QString()); }
    int followupErrorRemedy() const { return m_followupError ? m_followupRemedy : 0; }
    // Each kind as {kind, label, symbol, hint}, in the order of the buttons.
    static QVariantList followUpKinds();
    bool showDebrief() const { return m_showDebrief; }
    void setShowDebrief(bool on);
    bool debriefBusy() const { return m_debriefBusy; }
    bool hasDebriefResult() const { return m_debriefResult.has_value(); }
    QString debriefResultText() const { return m_debriefResult.value_or(QString()); }
    bool hasDebriefError() const { return m_debriefError.has_value(); }
    QString debriefErrorText() const { return m_debriefError.value_or(QString()); }
    const std::optional<QString> &debriefResult() const { return m_debriefResult; }
    const std::optional<QString> &debriefError() const { return m_debriefError; }
    int debriefErrorRemedy() const { return m_debriefError ? m_debriefRemedy : 0; }

    // "Annulla" of a request under way: it ends at once and shows no failure.
    Q_INVOKABLE bool cancelFollowUp();
    Q_INVOKABLE bool cancelDebrief();
    // "Riprova" of a failure: the same request again.
    Q_INVOKABLE void retryFollowUp();
    Q_INVOKABLE void retryDebrief() { runDebrief(); }

    // One follow-up at a time, of any kind, over the note and transcript handed in.
    Q_INVOKABLE void runFollowUp(int kind, const QString &notes, const QString &transcript);
    // "Rigenera" of the result sheet: the same kind over the AI draft and "transcript.txt".
    Q_INVOKABLE void regenerateFollowUp();
    Q_INVOKABLE void closeFollowUp();
    // The self-review: the sheet opens at once; the reply is filed in the notebook.
    Q_INVOKABLE void runDebrief();
    Q_INVOKABLE static void copyPlain(const QString &text);
    // The self-review as plain text, through the clipboard.
    Q_INVOKABLE void copyDebrief();

Q_SIGNALS:
    void followupChanged();
    void debriefChanged();

private:
    AIManager &aiManager() const;
    void setFollowupState(std::optional<FollowUpResult> result,
        std::optional<FollowUpKind> busy,
        std::optional<QString> error,
        int remedy = 0);
    void setDebriefState(bool busy, std::optional<QString> result, std::optional<QString> error, int remedy = 0);
    static QCoro::Task<> followUpInBackground(QPointer<AIActions> actions,
        QPointer<AIManager> manager,
        AIService ai,
        const ProfileContext *profile,
        Meeting meeting,
        FollowUpKind kind,
        QString notes,
        QString transcript,
        AIProvider provider,
        QString key);
    static QCoro::Task<> debriefInBackground(QPointer<AIActions> actions,
        QPointer<MeetingStore> store,
        QPointer<AIManager> manager,
        AIService ai,
        const ProfileContext *profile,
        Meeting meeting,
        QString timed,
        bool hasSpeakers,
        AIProvider provider,
        QString key);

    const MeetingPageContext &m_context;
    QPointer<MeetingStore> m_store;
    std::function<QString()> m_aiDraft;
    const ProfileContext *m_profile = nullptr;
    QPointer<AIManager> m_aiManager;
    std::unique_ptr<AIService> m_ai;

    std::optional<FollowUpResult> m_followup;
    std::optional<FollowUpKind> m_followupBusy;
    std::optional<QString> m_followupError;
    int m_followupRemedy = 0;
    bool m_showDebrief = false;
    bool m_debriefBusy = false;
    std::optional<QString> m_debriefResult;
    std::optional<QString> m_debriefError;
    int m_debriefRemedy = 0;
    // The requests under way, each cancellable, and what a retry sends again.
    AIService::StopHandle m_followupStop;
    AIService::StopHandle m_debriefStop;
    struct FollowUpInput {
        int kind = 0;
        QString notes;
        QString transcript;
    };
    std::optional<FollowUpInput> m_followupInput;
};
