#pragma once

#include "ui/theme/NoteLayout.h"

#include <QByteArray>
#include <QList>

// Laid-out paragraphs as an RTF document. Text is escaped so that nothing in a note can
// become a control word: "\", "{" and "}" are quoted, non-ASCII text is written as "\uN?"
// (signed 16-bit UTF-16 units, surrogate halves one by one) and control characters are dropped.
namespace RtfWriter {

[[nodiscard]] QByteArray document(const QList<NoteLayout::Paragraph> &paragraphs);

// One text run, escaped.
[[nodiscard]] QByteArray escaped(const QString &text);

} // namespace RtfWriter
