#pragma once

#include "Core/store/ActionItem.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The grammar of action lines in notes: reading a "- [ ] " line into its parts and writing
// it back in the standard form. Pure text functions, safe on any thread.
namespace ActionLine {

struct Todo {
    bool done = false;
    QString text; // owner prefix included, marker and first due date removed, trimmed, never empty
    std::optional<QDateTime> due;
    bool hasTime = false;
    ActionState state = ActionState::none;

    friend bool operator==(const Todo &, const Todo &) = default;
};

struct DueDate {
    QDateTime date;
    bool hasTime = false;

    friend bool operator==(const DueDate &, const DueDate &) = default;
};

// None when the line is not an action or its text is empty.
[[nodiscard]] std::optional<Todo> parseTodo(const QString &line);
// Finds the due date in the text and removes it (and connector words before it): a "📅"
// date ending the text, where the standard form writes it, else the first one. The text is
// unchanged when there is none.
[[nodiscard]] std::optional<DueDate> extractDueDate(QString &text);
// Tidies a text from which a date was just cut.
[[nodiscard]] QString cleanAfterDate(const QString &text);
// The owner names of the bold prefix, in written order; empty without one.
[[nodiscard]] QStringList owners(const QString &text);
// Whether a name is a role or group word rather than a person.
[[nodiscard]] bool isGenericOwnerLabel(const QString &name);

// The text without its bold owner prefix and then without a placeholder owner, trimmed.
[[nodiscard]] QString coreText(const QString &text);
// The display text of an action text (see ActionItem::body).
[[nodiscard]] QString body(const QString &text);

// The standard form: indentation, box, text, state marker, due date.
[[nodiscard]] QString standardLine(const QString &indentation,
    bool done,
    const QString &text,
    ActionState state,
    const std::optional<QDateTime> &due,
    bool hasTime);
// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm" in local time.
[[nodiscard]] QString dueText(const QDateTime &due, bool hasTime);
// The leading run of spaces and tabs.
[[nodiscard]] QString indentation(const QString &line);

// The text a reminder is keyed and titled by: time labels removed, double spaces halved
// once, spaces and tabs trimmed.
[[nodiscard]] QString cleanedText(const QString &text);
// Meeting id "|" the cleaned text in lower case.
[[nodiscard]] QString actionKey(const QString &meetingID, const QString &text);
// The cleaned text as one plain line.
[[nodiscard]] QString reminderTitle(const QString &text);

} // namespace ActionLine
