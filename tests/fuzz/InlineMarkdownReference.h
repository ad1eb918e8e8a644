#pragma once

#include "ui/notes/InlineRun.h"

#include <QString>

// The inline Markdown reader that scanned ahead from every bracket and backtick again.
namespace InlineMarkdownReference {

[[nodiscard]] InlineRuns parse(const QString &text);

} // namespace InlineMarkdownReference
