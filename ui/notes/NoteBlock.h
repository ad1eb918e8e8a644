#pragma once

#include <QString>

#include <optional>

// One classified line of a note: the kind of row it renders as and the text after its marker.
struct NoteBlock {
    enum class Kind { title, heading, subheading, bullet, todo, paragraph };

    Kind kind = Kind::paragraph;
    bool done = false; // todo only
    QString text;

    // None for a blank line. The line is trimmed of spaces and tabs only (never of line
    // breaks); the text after a marker is not trimmed again.
    [[nodiscard]] static std::optional<NoteBlock> parse(const QString &line);

    friend bool operator==(const NoteBlock &, const NoteBlock &) = default;
};
