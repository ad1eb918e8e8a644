#pragma once

#include "ui/notes/InlineRun.h"

#include <QString>

// The inline Markdown of one note line (emphasis, strong, strike-through, code spans, links,
// autolinks, backslash escapes) read into plain runs. Nothing in the text is ever taken as
// markup for a view: raw HTML stays literal text, images are dropped, block markers
// ("> ", "3. ", "---") stay as written, and a link keeps its address only when it is http,
// https or mailto. Bidirectional embeddings, overrides and isolates left open in a run are
// closed at its end, so they cannot reorder the text after it.
namespace InlineMarkdown {

[[nodiscard]] InlineRuns parse(const QString &text);

// The runs' texts joined: the text a person sees.
[[nodiscard]] QString plain(const InlineRuns &runs);

// Whether a link address may be opened: http and https with a host, or mailto.
[[nodiscard]] bool isSafeLink(const QString &address);

} // namespace InlineMarkdown
