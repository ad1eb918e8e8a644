#include "ui/theme/PageScroll.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

qreal number(const QObject *object, const char *name)
{
    return object->property(name).toReal();
}

void setContentY(QObject *flickable, qreal y)
{
    flickable->setProperty("contentY", y);
}

// A ListView positions itself at its ends; any other Flickable is moved to the extent's ends.
bool position(QObject *flickable, const char *method)
{
    if (!flickable->inherits("QQuickListView"))
        return false;
    return QMetaObject::invokeMethod(flickable, method);
}

// The last row in view: the list's extent is now known to its end, and the bottom margin below
// the last row comes into view too.
void endAtLastRow(QObject *flickable)
{
    if (!position(flickable, "positionViewAtEnd"))
        return setContentY(flickable, PageScroll::extent(flickable).bottom);
    setContentY(flickable, std::max(number(flickable, "contentY"), PageScroll::extent(flickable).bottom));
}

// Rows just made take their height when the window lays them out, after the list placed them
// by their first one: for a few frames the end is found again, as long as nothing else moved
// the view meanwhile.
void keepAtEnd(QObject *flickable)
{
    auto *item = qobject_cast<QQuickItem *>(flickable);
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    auto watch = std::make_shared<QMetaObject::Connection>();
    auto frames = std::make_shared<int>(0);
    auto placed = std::make_shared<qreal>(number(flickable, "contentY"));
    *watch = QObject::connect(window, &QQuickWindow::frameSwapped, item, [item, watch, frames, placed] {
        if (++*frames > 6 || std::abs(number(item, "contentY") - *placed) > 0.5) {
            QObject::disconnect(*watch);
            return;
        }
        endAtLastRow(item);
        *placed = number(item, "contentY");
    });
}

} // namespace

PageScroll::PageScroll(QObject *parent)
    : QObject(parent)
{
}

PageScroll::Extent PageScroll::extent(const QObject *flickable)
{
    if (!flickable)
        return {};
    const qreal top = number(flickable, "originY") - number(flickable, "topMargin");
    const qreal bottom = number(flickable, "originY") + number(flickable, "contentHeight")
        + number(flickable, "bottomMargin") - number(flickable, "height");
    return {top, std::max(top, bottom)};
}

void PageScroll::by(QObject *flickable, qreal pixels)
{
    if (!flickable)
        return;
    // Within the extent as the list knows it now: rows made on the way down correct it.
    const Extent range = extent(flickable);
    setContentY(flickable, std::clamp(number(flickable, "contentY") + pixels, range.top, range.bottom));
}

void PageScroll::byPages(QObject *flickable, qreal pages)
{
    if (!flickable)
        return;
    const qreal view = std::max(qreal(40), number(flickable, "height") - 40);
    by(flickable, pages * view);
}

void PageScroll::toStart(QObject *flickable)
{
    if (!flickable)
        return;
    (void)position(flickable, "positionViewAtBeginning");
    // The list's beginning is its first row; the page's is above its header and top margin.
    setContentY(flickable, extent(flickable).top);
}

void PageScroll::toEnd(QObject *flickable)
{
    if (!flickable)
        return;
    endAtLastRow(flickable);
    keepAtEnd(flickable);
}

void PageScroll::toProgress(QObject *flickable, qreal progress)
{
    if (!flickable)
        return;
    if (progress <= 0)
        return toStart(flickable);
    if (progress >= 1)
        return toEnd(flickable);
    const Extent range = extent(flickable);
    setContentY(flickable, range.top + progress * (range.bottom - range.top));
}
