#pragma once

#include "Core/store/Meeting.h"
#include "ui/theme/ManualActionStore.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The state and rules of the sheet in which the user adds an action by hand. Each property
// tells of its own changes, so that a keystroke re-evaluates the text and the add button alone;
// the meetings to choose from are sorted once for each list the store publishes.
class NewActionSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString suggestedFolder READ suggestedFolder WRITE setSuggestedFolder NOTIFY suggestedFolderChanged)
    Q_PROPERTY(QString fixedMeetingId READ fixedMeetingId WRITE setFixedMeetingId NOTIFY fixedMeetingChanged)
    Q_PROPERTY(bool hasFixedMeeting READ hasFixedMeeting NOTIFY fixedMeetingChanged)
    Q_PROPERTY(QString targetID READ targetID NOTIFY targetChanged)
    Q_PROPERTY(bool hasTarget READ hasTarget NOTIFY targetChanged)
    Q_PROPERTY(QString targetTitle READ targetTitle NOTIFY targetChanged)
    Q_PROPERTY(QStringList menuLabels READ menuLabels NOTIFY menuChanged)
    Q_PROPERTY(bool hasOwner READ hasOwner NOTIFY ownerChanged)
    Q_PROPERTY(QString owner READ owner NOTIFY ownerChanged)
    Q_PROPERTY(QString ownerChipText READ ownerChipText NOTIFY ownerChanged)
    Q_PROPERTY(QStringList ownerNames READ ownerNames NOTIFY targetChanged)
    Q_PROPERTY(bool hasDue READ hasDue NOTIFY dueChanged)
    Q_PROPERTY(QDateTime due READ dueOrToday NOTIFY dueChanged)
    Q_PROPERTY(bool hasTime READ hasTime NOTIFY dueChanged)
    Q_PROPERTY(QString dueChipText READ dueChipText NOTIFY dueChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)

public:
    static constexpr int menuLimit = 40;

    explicit NewActionSheetModel(QObject *parent = nullptr);

    // By default the shared meeting store.
    void setStore(std::shared_ptr<ManualActionStore> store);
    void setFixedMeeting(const std::optional<Meeting> &meeting);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString suggestedFolder() const { return m_suggestedFolder.value_or(QString()); }
    void setSuggestedFolder(const QString &folder);
    QString fixedMeetingId() const { return m_fixed ? m_fixed->id : QString(); }
    void setFixedMeetingId(const QString &id);
    bool hasFixedMeeting() const { return m_fixed.has_value(); }
    QString targetID() const { return m_targetID; }

    // Meetings newest first; equal dates keep the store's order.
    const QList<Meeting> &pickable() const;
    std::optional<Meeting> target() const;
    bool hasTarget() const { return target().has_value(); }
    QString targetTitle() const;
    QStringList menuLabels() const;

    bool hasOwner() const { return m_owner.has_value(); }
    QString owner() const { return m_owner.value_or(QString()); }
    QString ownerChipText() const;
    QStringList ownerNames() const;

    bool hasDue() const { return m_due.has_value(); }
    std::optional<QDateTime> due() const { return m_due; }
    QDateTime dueOrToday() const;
    bool hasTime() const { return m_hasTime; }
    QString dueChipText() const;

    bool canAdd() const;

    // "d MMM", with "HH:mm" when the date carries a time, in the interface language.
    [[nodiscard]] static QString dueLabel(const QDateTime &date, bool hasTime);

    // The first choice when the sheet appears.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void chooseMeeting(int menuIndex);
    Q_INVOKABLE void pickOwner(const QString &name);
    Q_INVOKABLE void clearOwner();
    // The due picker's "Fatto": the day, with the time only when the switch is on.
    Q_INVOKABLE void commitDue(const QDate &day, int hour, int minute, bool withTime);
    Q_INVOKABLE void removeDue();
    // True when the action was written and the sheet may close; false keeps it open.
    Q_INVOKABLE bool create();
    // The store's meetings read again (every property that follows them is told).
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void textChanged();
    void suggestedFolderChanged();
    void fixedMeetingChanged();
    void targetChanged();
    void menuChanged();
    void ownerChanged();
    void dueChanged();
    void canAddChanged();
    void created();

private:
    // Tells of a new target and of the add button when it changed.
    void setTargetID(const QString &id);
    void updateCanAdd();

    // The sorted list, made again only for another list of the store.
    mutable QList<Meeting> m_sortedOf;
    mutable QList<Meeting> m_sorted;
    // target() for the choice and the sorted list it was looked up in.
    mutable QString m_targetFor;
    mutable QList<Meeting> m_targetIn;
    mutable std::optional<Meeting> m_target;
    bool m_canAdd = false;

    std::shared_ptr<ManualActionStore> m_store;
    std::optional<Meeting> m_fixed;
    std::optional<QString> m_suggestedFolder;
    QString m_text;
    QString m_targetID;
    std::optional<QString> m_owner;
    std::optional<QDateTime> m_due;
    bool m_hasTime = false;
};
