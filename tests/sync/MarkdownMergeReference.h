#pragma once

#include "Core/sync/MarkdownMerge.h"

// The slow, plain merge the fast one is compared against.
namespace MarkdownMergeReference {

[[nodiscard]] MarkdownMerge::Result merge(
    const QString &base, const QString &mine, const QString &theirs, bool mineIsNewer);

} // namespace MarkdownMergeReference
