#pragma once

#include "Core/ai/AIManager.h"
#include "Core/ai/questions/AskAllModel.h"
#include "Core/ai/questions/CrossQA.h"
#include "Core/store/MeetingStore.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// The page "Chiedi a Norvane" over the window's question model: its turns as rows, the flags
// the page tests, the hand-over of a pending question, and the answers saved to the notebook
// during this visit. Main thread only.
class AskAllPageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AskAllModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(MeetingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY flagsChanged)
    Q_PROPERTY(bool hasNotes READ hasNotes NOTIFY flagsChanged)
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY flagsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        TurnIdRole = Qt::UserRole + 1,
        QuestionRole,
        AnswerRole,
        PendingRole,
        SourceIDsRole,
        SourceTitlesRole,
        SavedRole,
        SaveErrorRole,
        ExportNameRole,
    };

    explicit AskAllPageModel(QObject *parent = nullptr);
    ~AskAllPageModel() override;

    [[nodiscard]] AskAllModel *model() const { return m_model; }
    void setModel(AskAllModel *model);
    [[nodiscard]] MeetingStore *store() const { return m_store; }
    void setStore(MeetingStore *store);
    // Where the provider and its key are read (the shared settings unless set).
    void setManager(AIManager *manager);

    [[nodiscard]] bool hasKey() const;
    [[nodiscard]] bool hasNotes() const;
    [[nodiscard]] bool canAsk() const { return hasKey() && hasNotes(); }
    [[nodiscard]] int count() const { return static_cast<int>(m_turns.size()); }
    // The ids of the answers saved to the notebook on this visit.
    [[nodiscard]] const QSet<QUuid> &savedToTaccuino() const { return m_saved; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The page came on screen: a pending question is asked once, when it can be.
    Q_INVOKABLE void appeared();
    // The question bar's send.
    Q_INVOKABLE void send();
    // The failure's "Riprova" (the failed question again) and the bar's "Annulla".
    Q_INVOKABLE void retry();
    Q_INVOKABLE void cancel();
    // "Pulisci": the conversation and its error go; the question, the pending flag and what
    // was saved stay.
    Q_INVOKABLE void clear();
    // Saves the row's answer to the notebook; the button turns only when the entry was made.
    Q_INVOKABLE void save(int row);
    // A source chip.
    Q_INVOKABLE void openSource(const QString &meetingID);

Q_SIGNALS:
    void modelChanged();
    void storeChanged();
    void flagsChanged();
    void countChanged();
    void openRequested(const QString &meetingID);

private:
    void reloadTurns();
    AIManager &manager() const;

    QPointer<AskAllModel> m_model;
    QPointer<MeetingStore> m_store;
    QPointer<AIManager> m_manager;
    QList<CrossQA> m_turns;
    QSet<QUuid> m_saved;
    QHash<QUuid, QString> m_saveErrors;
};
