#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

// Children left to right at their ideal sizes, a new row when the next one would pass the
// width, rows top-aligned; `spacing` between neighbours and between rows.
struct FlowGeometry {
    QList<QPointF> positions; // top-left corner of each child
    QSizeF size; // the width offered (or the unlimited row's width) and the height used

    // No width means unlimited: one row, its width including a trailing spacing.
    [[nodiscard]] static FlowGeometry layout(
        const QList<QSizeF> &children, std::optional<qreal> availableWidth, qreal spacing);
};
