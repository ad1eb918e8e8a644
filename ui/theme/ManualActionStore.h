#pragma once

#include "Core/store/Meeting.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class MeetingStore;

// What the new-action sheet needs of the meeting store; tests hand in a fake.
class ManualActionStore
{
public:
    virtual ~ManualActionStore() = default;

    virtual QList<Meeting> meetings() const = 0;
    virtual QStringList knownNames(const std::optional<QString> &forFolder) const = 0;
    // False when nothing was written; the store tells the user why.
    virtual bool addManualAction(const QString &text,
        const Meeting &meeting,
        const std::optional<QString> &owner,
        const std::optional<QDateTime> &due,
        bool hasTime)
        = 0;
};

// The real store behind the interface.
class MeetingStoreActions : public ManualActionStore
{
public:
    explicit MeetingStoreActions(MeetingStore &store)
        : m_store(store)
    {
    }

    QList<Meeting> meetings() const override;
    QStringList knownNames(const std::optional<QString> &forFolder) const override;
    bool addManualAction(const QString &text,
        const Meeting &meeting,
        const std::optional<QString> &owner,
        const std::optional<QDateTime> &due,
        bool hasTime) override;

    MeetingStore &store() const { return m_store; }

private:
    MeetingStore &m_store;
};
