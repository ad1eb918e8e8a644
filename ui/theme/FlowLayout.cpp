/*
 * Lays out its visible children in rows at their implicit sizes. Changes to the children, the
 * spacing or the width only call polish(), and Qt Quick then runs updatePolish() once before the
 * next frame, however many changes came in. That pass measures the children, places them and
 * publishes the implicit size.
 */
#include "ui/theme/FlowLayout.h"

#include "ui/theme/FlowGeometry.h"

FlowLayout::FlowLayout(QQuickItem *parent)
    : QQuickItem(parent)
{
}

void FlowLayout::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    polish();
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A child that has moved elsewhere must no longer cause layouts here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height is left out because the layout itself changes it through the implicit height.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void FlowLayout::componentComplete()
{
    QQuickItem::componentComplete();
    polish();
}

void FlowLayout::watch(QQuickItem *child)
{
    // Implicit sizes are watched, not actual ones, so the setSize() in updatePolish() does not ask
    // for another pass.
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    // A hidden child takes no place and no gap, so the others move when it changes.
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

QList<QQuickItem *> FlowLayout::laidOutChildren() const
{
    QList<QQuickItem *> list;
    const QList<QQuickItem *> items = childItems();
    for (QQuickItem *child : items) {
        // A Repeater is a child of its own that only makes the others.
        if (child->isVisible() && !child->inherits("QQuickRepeater"))
            list.append(child);
    }
    return list;
}

void FlowLayout::updatePolish()
{
    const QList<QQuickItem *> children = laidOutChildren();
    QList<QSizeF> sizes;
    sizes.reserve(children.size());
    for (QQuickItem *child : children)
        sizes.append(QSizeF(child->implicitWidth(), child->implicitHeight()));

    const FlowGeometry unlimited = FlowGeometry::layout(sizes, std::nullopt, m_spacing);
    // Must come before width() is read below, which may follow from it.
    setImplicitWidth(unlimited.size.width());
    // Without a width of its own the item has just taken the implicit one.
    const FlowGeometry placed = FlowGeometry::layout(sizes, width(), m_spacing);
    for (qsizetype i = 0; i < children.size(); ++i) {
        children[i]->setPosition(placed.positions[i]);
        children[i]->setSize(sizes[i]);
    }
    setImplicitHeight(placed.size.height());
}
