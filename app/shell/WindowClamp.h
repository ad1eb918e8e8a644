#pragma once

#include <QRect>

#include <optional>

// Where a window lands when it is pulled into its screen's available area: shrunk to fit, then
// moved in from the right and bottom edges, then from the left and top ones. No margin.
namespace WindowClamp {

// The new frame, or none when `frame` already lies inside `available`.
[[nodiscard]] std::optional<QRect> clamped(const QRect &frame, const QRect &available);

} // namespace WindowClamp
