#pragma once

#include "ui/notes/NoteBlock.h"
#include "ui/notes/NoteTodo.h"
#include "ui/notes/StyledLine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One rendered row: a non-blank line of the note, its kind and what it shows.
struct NoteRow {
    int line = 0; // 0-based index in the text split at "\n"; the row's identity
    NoteBlock block;
    QString shown; // the Markdown of the styled text: a to-do's cleaned, its time label taken out
    StyledLine styled; // time labels stand in it as runs of their own
    std::optional<double> time; // a to-do's first time label
    std::optional<NoteTodo> todo; // a to-do the store takes for an action

    // The rows of a note, in text order. A CRLF line's carriage return is part of its line
    // end, not of its text.
    [[nodiscard]] static QList<NoteRow> build(const QString &text, const QStringList &terms);

    friend bool operator==(const NoteRow &, const NoteRow &) = default;
};
