/*
 * Fits a window frame into a screen area by plain arithmetic: size first, then position. None also
 * comes back for an invalid area.
 */
#include "app/shell/WindowClamp.h"

namespace WindowClamp {

std::optional<QRect> clamped(const QRect &frame, const QRect &available)
{
    if (!available.isValid())
        return std::nullopt;
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    // QRect's right() is one short of left + width: the edges are counted as extents here.
    int left = frame.x();
    // With a 400 wide frame at x 1800 in a 1920 wide area, 2200 exceeds 1920 and left becomes
    // 1520. The width was cut first, so this cannot push left past the area's own left edge.
    if (left + width > available.x() + available.width())
        left = available.x() + available.width() - width;
    if (left < available.x())
        left = available.x();
    int top = frame.y();
    if (top + height > available.y() + available.height())
        top = available.y() + available.height() - height;
    if (top < available.y())
        top = available.y();
    const QRect result(left, top, width, height);
    if (result == frame)
        return std::nullopt;
    return result;
}

} // namespace WindowClamp
