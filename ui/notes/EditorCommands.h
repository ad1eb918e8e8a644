#pragma once

#include <QString>

class QTextDocument;

// The formatting toolbar's edits, computed on the editor's text and applied to its document as
// one undoable step. Positions and lengths count UTF-16 units of the document's text.
namespace EditorCommands {

struct Selection {
    int start = 0;
    int length = 0;

    friend bool operator==(const Selection &, const Selection &) = default;
};

// Replace (start, length) by `replacement`, then select `after`.
struct Edit {
    int start = 0;
    int length = 0;
    QString replacement;
    Selection after;
};

// The selection between the markers, or the markers around the placeholder with it selected.
// Text that already carries the marker gets it a second time.
[[nodiscard]] Edit wrap(const QString &text, Selection selection, const QString &marker, const QString &placeholder);
// The prefix in front of every line the selection touches that does not start with it yet.
[[nodiscard]] Edit prefixLines(const QString &text, Selection selection, const QString &prefix);
// "[selection](url)" with "url" selected, or "[testo](url)" with the label selected.
[[nodiscard]] Edit insertLink(const QString &text, Selection selection, const QString &label);

// The document's text as the editor hands it on: paragraph breaks as "\n", every other
// character (no-break spaces, line separators) as it stands.
[[nodiscard]] QString text(const QTextDocument &document);

// One edit block, so a single undo takes it back.
void apply(QTextDocument &document, const Edit &edit);

} // namespace EditorCommands
