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

// Which of a meeting's two notes an action's line is in: an action keeps this byte rather than
// the file's name.
enum class ActionFile : quint8 { notes, myNotes };

namespace ActionFiles {

// "notes.md" or "mynotes.md", shared text: no allocation per call.
const QString &name(ActionFile file);

} // namespace ActionFiles

// One action found in a note line, as the action list holds it. A library holds hundreds of
// thousands of them: the fields stand in an order that leaves no padding.
struct ActionItem {
    QString meetingID;
    QString meetingTitle;
    QString text; // owner prefix included, state marker and first due date removed
    QStringList owners; // as written, not yet canonical
    std::optional<QString> folderName; // kept apart from an empty name, which a meeting can have
    QDateTime meetingDate;
    QDateTime due; // invalid without one: the readers of a line only take real dates

    // A value worked out from the fields compared beside it: never compared.
    template <typename T> struct Derived {
        T value;
        friend bool operator==(const Derived &, const Derived &) { return true; }
    };

    // Sort and day keys, taken once when the item is read (see stampKeys()): turning a local
    // time into an instant reads the zone file's status each time, too slow for a sort of every
    // action. Read through sortKeys().
    Derived<qint64> dueMSecs{std::numeric_limits<qint64>::max()};
    Derived<qint64> meetingMSecs{0};

    // The small fields side by side.
    int line = 0; // 0-based, the file split at "\n"
    Derived<qint32> dueDay{0};
    ActionState state = ActionState::none;
    ActionFile note = ActionFile::notes;
    bool done = false;
    bool hasTime = false;
    Derived<bool> keysStamped{false}; // whether the keys above hold what stampKeys() took

    // "notes.md" or "mynotes.md".
    [[nodiscard]] const QString &file() const { return ActionFiles::name(note); }

    struct Keys {
        qint64 dueMSecs = std::numeric_limits<qint64>::max(); // no due date: the distant future
        qint64 meetingMSecs = 0;
        qint32 dueDay = 0; // the local calendar day of `due` as a Julian day; 0 without one
    };

    // Fills the keys from `due` and `meetingDate`; a caller stamping several items of one
    // meeting hands in the meeting's instant, worked out once.
    void stampKeys();
    void stampKeys(qint64 meetingInstant);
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
