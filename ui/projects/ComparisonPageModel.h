#pragma once

#include "Core/ai/AIManager.h"
#include "Core/ai/AIService.h"
#include "Core/ai/questions/CompareModel.h"
#include "Core/store/Meeting.h"
#include "Core/store/MeetingStore.h"
#include "Core/store/PageNotesLook.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The page "Confronto call" over the window's comparison model: what it tests at every
// evaluation and the comparison it starts with its own AIService.
class ComparisonPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CompareModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(MeetingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool hasKey READ hasKey NOTIFY stateChanged)
    Q_PROPERTY(bool enoughMeetings READ enoughMeetings NOTIFY stateChanged)
    Q_PROPERTY(QString titleA READ titleA NOTIFY stateChanged)
    Q_PROPERTY(QString titleB READ titleB NOTIFY stateChanged)
    Q_PROPERTY(bool sameChosen READ sameChosen NOTIFY stateChanged)
    Q_PROPERTY(bool canCompare READ canCompare NOTIFY stateChanged)
    Q_PROPERTY(bool showClear READ showClear NOTIFY stateChanged)

public:
    explicit ComparisonPageModel(QObject *parent = nullptr);
    ~ComparisonPageModel() override;

    [[nodiscard]] CompareModel *model() const { return m_model; }
    void setModel(CompareModel *model);
    [[nodiscard]] MeetingStore *store() const { return m_store; }
    void setStore(MeetingStore *store);
    void setManager(AIManager *manager);
    // The options of the page's AIService (tests shorten its time-outs).
    void setServiceOptions(AIService::Options options) { m_ai = AIService(std::move(options)); }

    [[nodiscard]] bool hasKey() const;
    [[nodiscard]] bool enoughMeetings() const;
    // The store's meeting of that id; none when the id is none or gone.
    [[nodiscard]] std::optional<Meeting> meeting(const std::optional<QString> &id) const;
    [[nodiscard]] QString titleA() const;
    [[nodiscard]] QString titleB() const;
    [[nodiscard]] bool sameChosen() const;
    [[nodiscard]] bool canCompare() const;
    [[nodiscard]] bool showClear() const;

    // While the page is made: the look at the notes starts, where it runs off the main thread.
    Q_INVOKABLE void lookAhead();
    // The page came on screen: the store's actions, then its decisions.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void chooseA(const QString &meetingID);
    Q_INVOKABLE void chooseB(const QString &meetingID);
    Q_INVOKABLE void compare();
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void modelChanged();
    void storeChanged();
    void stateChanged();

private:
    AIManager &manager() const;

    QPointer<CompareModel> m_model;
    QPointer<MeetingStore> m_store;
    PageNotesLook m_look{true, true};
    QPointer<AIManager> m_manager;
    AIService m_ai;
};
