#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// The state of an action, written in its line as a marker; the raw text is what callers store.
enum class ActionState { none, waiting, delegated };

namespace ActionStates {

inline QList<ActionState> allCases()
{
    return {ActionState::none, ActionState::waiting, ActionState::delegated};
}

QString rawValue(ActionState state);
std::optional<ActionState> fromRaw(const QString &raw);
// The name shown in pickers (translated; the keys are the Italian labels).
QString label(ActionState state);
// "⏳", "📨", or empty for none.
QString marker(ActionState state);

} // namespace ActionStates

// One action found in a note line, as the action list holds it.
struct ActionItem {
    QString meetingID;
    QString meetingTitle;
    QDateTime meetingDate;
    std::optional<QString> folderName;
    QString file; // "notes.md" or "mynotes.md"
    QString text; // owner prefix included, state marker and first due date removed
    std::optional<QDateTime> due;
    QStringList owners; // as written, not yet canonical
    // The small fields side by side: a library holds hundreds of thousands of actions.
    int line = 0; // 0-based, the file split at "\n"
    ActionState state = ActionState::none;
    bool done = false;
    bool hasTime = false;
    // Whether `keys` hold what stampKeys() took; beside the other small fields, where it takes
    // no room of its own. Derived, like the keys: never compared.
    struct Stamped {
        bool value = false;
        friend bool operator==(Stamped, Stamped) { return true; }
    };
    Stamped keysStamped;

    // Sort and day keys, taken once when the item is read: turning a local time into an instant
    // reads the zone file's status each time, too slow for a sort of every action.
    struct Keys {
        qint64 dueMSecs = std::numeric_limits<qint64>::max(); // no due date: the distant future
        qint64 dueDay = 0; // the local calendar day of `due` as a Julian day; 0 without one
        qint64 meetingMSecs = 0;

        // Derived from the fields compared beside them.
        friend bool operator==(const Keys &, const Keys &) { return true; }
    };
    Keys keys;

    // Fills `keys` from `due` and `meetingDate`; a caller stamping several items of one meeting
    // hands in the meeting's instant, worked out once.
    void stampKeys();
    void stampKeys(qint64 meetingMSecs);
    // The stamped keys, or keys worked out now for an item that was never stamped.
    [[nodiscard]] Keys sortKeys() const;

    // Meeting id "|" file "|" line index. Made when asked rather than kept: a library holds
    // hundreds of thousands of actions, and each kept id would be a string of its own.
    [[nodiscard]] QString id() const;

    // The display text: no owner prefix, placeholder owner, time labels or double spaces.
    QString body() const;

    friend bool operator==(const ActionItem &, const ActionItem &) = default;
};

size_t qHash(const ActionItem &item, size_t seed = 0) noexcept;

// Its fields are Qt values that can be moved as bytes: lists of it grow and shift by memmove.
Q_DECLARE_TYPEINFO(ActionItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(ActionItem)
