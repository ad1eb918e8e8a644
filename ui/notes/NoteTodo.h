#pragma once

#include "Core/store/ActionItem.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The to-do of a rendered row, read with the store's grammar of action lines: its text
// without time label, state marker and due date, and what was taken out.
struct NoteTodo {
    QString text; // the owner prefix stays
    std::optional<QDateTime> due;
    bool hasTime = false;
    ActionState state = ActionState::none;
    std::optional<double> time; // seconds of the first bracketed time

    // The text after the "- [ ] " box.
    [[nodiscard]] static NoteTodo clean(const QString &afterBox);
    // Whether the store takes the whole line for an action; a row of another line shows no
    // controls, since none of the store's line editors would act on it.
    [[nodiscard]] static bool isAction(const QString &line);

    // The first owner of the bold prefix, as written; empty without one.
    [[nodiscard]] QString owner() const;

    friend bool operator==(const NoteTodo &, const NoteTodo &) = default;
};
