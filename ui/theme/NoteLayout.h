#pragma once

#include <QList>
#include <QString>

class QTextDocument;

// A note's Markdown laid out for the documents that leave the application (PDF, RTF, print):
// one paragraph per non-blank line, headings, check boxes, bullets and inline bold.
namespace NoteLayout {

struct Run {
    QString text;
    bool bold = false;

    friend bool operator==(const Run &, const Run &) = default;
};

struct Paragraph {
    QList<Run> runs; // without the closing line feed
    int size = 13; // points
    int spaceBefore = 2;
    int spaceAfter = 4;
    int lineSpacing = 2;

    friend bool operator==(const Paragraph &, const Paragraph &) = default;
};

// Lines split at line feeds only and trimmed of spaces and tabs; blank lines add nothing.
[[nodiscard]] QList<Paragraph> paragraphs(const QString &markdown);

// The text cut at every "**": odd pieces regular, even pieces bold; empty pieces dropped.
[[nodiscard]] QList<Run> inlineBold(const QString &text);

// The styled document of the note, optionally with a bold 22-point title line first.
// Sizes are in pixels so that one unit is one point once painted at 72 units per inch.
void fill(QTextDocument &document, const QList<Paragraph> &paragraphs);

} // namespace NoteLayout
