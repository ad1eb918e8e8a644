/*
 * Places the children in one pass, in list order.
 */
#include "ui/theme/FlowGeometry.h"

#include <algorithm>

FlowGeometry FlowGeometry::layout(const QList<QSizeF> &children, std::optional<qreal> availableWidth, qreal spacing)
{
    FlowGeometry result;
    result.positions.reserve(children.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF &child : children) {
        // x already counts the gap after each placed child, not the one after this child.
        if (x > 0 && availableWidth && x + child.width() > *availableWidth) {
            // Needs x above 0, so a child wider than the row is not pushed down again. At width
            // 100 and spacing 10, widths 40, 40, 30 start at 0, 50 and, as 100 + 30 passes 100, at
            // 0 below.
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, child.height());
        x += child.width() + spacing;
    }
    result.size = QSizeF(availableWidth ? *availableWidth : x, y + rowHeight);
    return result;
}
