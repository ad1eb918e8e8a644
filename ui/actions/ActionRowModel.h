#pragma once

#include "Core/store/ActionItem.h"
#include "Core/store/MeetingStore.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ProfileView;

// The rules of one action row: what it shows of its action and the store calls of its controls.
// Each call hands the store the action as the row was given it (the store finds the line again
// by its text), never an id to look up again; a popover works on the action it was opened for.
class ActionRowModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MeetingStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString actionID READ actionID NOTIFY itemChanged)
    Q_PROPERTY(QString text READ text NOTIFY itemChanged)
    Q_PROPERTY(bool done READ done NOTIFY itemChanged)
    Q_PROPERTY(QString toggleHelp READ toggleHelp NOTIFY itemChanged)
    Q_PROPERTY(bool hasOwner READ hasOwner NOTIFY itemChanged)
    Q_PROPERTY(QString ownerName READ ownerName NOTIFY itemChanged)
    Q_PROPERTY(QString ownerShown READ ownerShown NOTIFY itemChanged)
    Q_PROPERTY(int ownerExtra READ ownerExtra NOTIFY itemChanged)
    Q_PROPERTY(QString ownerInitial READ ownerInitial NOTIFY itemChanged)
    Q_PROPERTY(bool ownerIsMe READ ownerIsMe NOTIFY itemChanged)
    Q_PROPERTY(QString ownerHelp READ ownerHelp NOTIFY itemChanged)
    Q_PROPERTY(int state READ stateRaw NOTIFY itemChanged)
    Q_PROPERTY(QString stateSymbol READ stateSymbol NOTIFY itemChanged)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY itemChanged)
    Q_PROPERTY(QVariantList stateOptions READ stateOptions NOTIFY itemChanged)
    Q_PROPERTY(bool handMade READ handMade NOTIFY itemChanged)
    Q_PROPERTY(QString provenanceSymbol READ provenanceSymbol NOTIFY itemChanged)
    Q_PROPERTY(QString meetingTitle READ meetingTitle NOTIFY itemChanged)
    Q_PROPERTY(QString meetingDateText READ meetingDateText NOTIFY itemChanged)
    Q_PROPERTY(bool hasDue READ hasDue NOTIFY itemChanged)
    Q_PROPERTY(QVariant due READ dueValue NOTIFY itemChanged)
    Q_PROPERTY(bool dueHasTime READ dueHasTime NOTIFY itemChanged)
    Q_PROPERTY(QString dueText READ dueText NOTIFY itemChanged)
    Q_PROPERTY(int dueTone READ dueToneRaw NOTIFY itemChanged)
    Q_PROPERTY(QString dueHelp READ dueHelp NOTIFY itemChanged)
    // The popovers and the confirmation.
    Q_PROPERTY(bool showOwnerPicker READ showOwnerPicker WRITE setShowOwnerPicker NOTIFY popoversChanged)
    Q_PROPERTY(bool showStatePicker READ showStatePicker WRITE setShowStatePicker NOTIFY popoversChanged)
    Q_PROPERTY(bool showDate READ showDate WRITE setShowDate NOTIFY popoversChanged)
    Q_PROPERTY(bool showDeleteConfirm READ showDeleteConfirm WRITE setShowDeleteConfirm NOTIFY popoversChanged)

public:
    enum class DueTone { other, today, overdue };
    Q_ENUM(DueTone)

    explicit ActionRowModel(QObject *parent = nullptr);

    // "ieri", "oggi", "domani" or "d MMM", then " HH:mm" for a timed date; the language of `code`
    // ("en" gives en_US, anything else it_IT).
    [[nodiscard]] static QString dueString(
        const QDateTime &due, bool hasTime, const QDateTime &now, const QString &languageCode);
    [[nodiscard]] static DueTone dueTone(const QDateTime &due, bool hasTime, const QDateTime &now);
    // The first owner under its canonical name (the alias map's keys are folded), or none.
    [[nodiscard]] static std::optional<QString> displayOwner(const QStringList &owners,
        const QHash<QString, QString> &aliasMap);
    // The avatar's letter: the first character after trimming spaces, upper case.
    [[nodiscard]] static QString initial(const QString &name);

    MeetingStore *store() const { return m_store; }
    void setStore(MeetingStore *store);
    // Tests: whose names read as "Tu" (the shared profile otherwise).
    void setProfile(const ProfileView *profile) { m_profile = profile; }

    QVariant item() const;
    void setItem(const QVariant &item);
    void setAction(const ActionItem &item);
    const ActionItem &action() const { return m_item; }

    QString actionID() const { return m_item.id(); }
    QString text() const;
    bool done() const { return m_item.done; }
    QString toggleHelp() const;
    bool hasOwner() const { return m_owner.has_value(); }
    QString ownerName() const { return m_owner.value_or(QString()); }
    QString ownerShown() const;
    QString ownerInitial() const { return initial(ownerShown()); }
    int ownerExtra() const { return m_owner ? int(m_item.owners.size()) - 1 : 0; }
    bool ownerIsMe() const { return m_ownerIsMe; }
    QString ownerHelp() const;
    int stateRaw() const { return int(m_item.state); }
    QString stateSymbol() const { return stateSymbolOf(m_item.state); }
    QString stateLabel() const;
    bool handMade() const { return m_item.note == ActionFile::myNotes; }
    QString provenanceSymbol() const { return handMade() ? QStringLiteral("pencil") : QStringLiteral("sparkles"); }
    QString meetingTitle() const { return m_item.meetingTitle; }
    QString meetingDateText() const;
    bool hasDue() const { return m_item.due.isValid(); }
    QVariant dueValue() const { return m_item.due.isValid() ? QVariant(m_item.due) : QVariant(); }
    bool dueHasTime() const { return m_item.hasTime; }
    QString dueText() const;
    int dueToneRaw() const;
    QString dueHelp() const;

    bool showOwnerPicker() const { return m_showOwnerPicker; }
    void setShowOwnerPicker(bool show);
    bool showStatePicker() const { return m_showStatePicker; }
    void setShowStatePicker(bool show);
    bool showDate() const { return m_showDate; }
    void setShowDate(bool show);
    bool showDeleteConfirm() const { return m_showDeleteConfirm; }
    void setShowDeleteConfirm(bool show);

    // The chip symbol of a state ("" for none) and the picker's (none: "circle.slash").
    [[nodiscard]] static QString stateSymbolOf(ActionState state);
    [[nodiscard]] static QString pickerSymbolOf(ActionState state);
    // The three states in their order: {state, label, symbol, current}.
    QVariantList stateOptions() const;
    // The names the owner picker offers: the store's known names of the action's project.
    Q_INVOKABLE [[nodiscard]] QStringList knownNames() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void pickOwner(const QString &name);
    Q_INVOKABLE void clearOwner();
    Q_INVOKABLE void pickState(int state);
    // From the context menu: no popover to close.
    Q_INVOKABLE void setState(int state);
    // A null date removes the due date.
    Q_INVOKABLE void commitDue(const QVariant &date, bool hasTime);
    Q_INVOKABLE void confirmDelete();
    // The meeting of the action, when the store still lists it: openRequested(id).
    Q_INVOKABLE bool open();

Q_SIGNALS:
    void storeChanged();
    void itemChanged();
    void popoversChanged();
    void openRequested(const QString &meetingID);

private:
    void derive();
    // The action a popover was opened for, else the row's.
    const ActionItem &target(const std::optional<ActionItem> &snapshot) const;
    void setFlag(bool &flag, std::optional<ActionItem> &snapshot, bool show);

    QPointer<MeetingStore> m_store;
    const ProfileView *m_profile = nullptr;
    ActionItem m_item;
    std::optional<QString> m_owner;
    bool m_ownerIsMe = false;
    bool m_showOwnerPicker = false;
    bool m_showStatePicker = false;
    bool m_showDate = false;
    bool m_showDeleteConfirm = false;
    std::optional<ActionItem> m_ownerTarget;
    std::optional<ActionItem> m_stateTarget;
    std::optional<ActionItem> m_dateTarget;
    std::optional<ActionItem> m_deleteTarget;
};
