/*
 * Works out how far a hover tip is shifted across and up or down from its aligned position.
 */
#include "ui/theme/QuickHelpGeometry.h"

qreal QuickHelpGeometry::offsetX(bool leadingOrTrailing, qreal windowWidth, qreal hostCenterX, qreal tipWidth)
{
    return leadingOrTrailing ? 0 : clampOffset(windowWidth, hostCenterX, tipWidth);
}

qreal QuickHelpGeometry::offsetY(bool below, qreal tipHeight)
{
    if (below)
        return tipHeight + 8;
    return tipHeight > 0 ? -(tipHeight + 8) : -26;
}

qreal QuickHelpGeometry::clampOffset(qreal windowWidth, qreal hostCenterX, qreal tipWidth)
{
    if (windowWidth <= 0 || tipWidth <= 0)
        return 0;
    const qreal half = tipWidth / 2;
    // Window 400, centre 380, tip 100: the right edge at 430 passes 376, so the offset is -54.
    // This side wins when both overrun.
    if (hostCenterX + half > windowWidth - kEdgeMargin)
        return (windowWidth - kEdgeMargin) - (hostCenterX + half);
    if (hostCenterX - half < kEdgeMargin)
        return kEdgeMargin - (hostCenterX - half);
    return 0;
}
