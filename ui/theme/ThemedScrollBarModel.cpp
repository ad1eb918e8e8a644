/*
 * Computes where a scroll bar's knob sits and when the bar shows. The view reports its scroll
 * metrics and track height, from which knobHeight() and knobY() are derived on each read;
 * progressAt() goes the other way, from a knob position to scroll progress. Scrolling or hovering
 * shows the bar and restarts a single timer, which hides it unless the pointer is still there.
 */
#include "ui/theme/ThemedScrollBarModel.h"

#include <algorithm>

// Bar 206, content 1000, viewport 400 and offset 300: the track is 200, the knob 0.4 of it, 80,
// leaving room for 120. Progress is 300 / 600 = 0.5, so y is 60 + 3 = 63.
ThemedScrollBarModel::Knob ThemedScrollBarModel::knob(
    qreal barHeight, qreal offsetY, qreal contentHeight, qreal viewportHeight)
{
    const qreal track = barHeight - 6;
    const qreal ratio = contentHeight > 1 ? viewportHeight / contentHeight : viewportHeight;
    qreal height = ratio < 1 ? std::max(track * ratio, 0.06 * track) : track;
    // The fixed minimum wins over the 6 percent one on tracks shorter than about 467. A track
    // below 28 leaves no room, and the knob stays at 3.
    height = std::max(height, qreal(28));
    const qreal room = std::max(track - height, qreal(0));
    const qreal span = contentHeight - viewportHeight;
    const qreal progress = std::clamp(span > 1 ? offsetY / span : offsetY, qreal(0), qreal(1));
    return {height, room * progress + 3};
}

ThemedScrollBarModel::ThemedScrollBarModel(QObject *parent)
    : QObject(parent)
{
    m_hide.setSingleShot(true);
    m_hide.setInterval(kHideDelayMs);
    connect(&m_hide, &QTimer::timeout, this, [this] {
        if (!m_hovering)
            setVisible(false);
    });
}

void ThemedScrollBarModel::setTrackHeight(qreal height)
{
    if (qFuzzyCompare(height, m_trackHeight))
        return;
    m_trackHeight = height;
    Q_EMIT geometryChanged();
}

qreal ThemedScrollBarModel::knobHeight() const
{
    return knob(m_trackHeight, m_offsetY, m_contentHeight, m_viewportHeight).height;
}

qreal ThemedScrollBarModel::knobY() const
{
    return knob(m_trackHeight, m_offsetY, m_contentHeight, m_viewportHeight).y;
}

// Inverts knob(): with the figures there, a top of 63 gives 60 / 120 = 0.5. Zero room returns 0
// instead of dividing by it.
qreal ThemedScrollBarModel::progressAt(qreal knobTop) const
{
    const qreal room = std::max(m_trackHeight - 6 - knobHeight(), qreal(0));
    return room > 0 ? std::clamp((knobTop - 3) / room, qreal(0), qreal(1)) : 0;
}

void ThemedScrollBarModel::setMetrics(qreal offsetY, qreal contentHeight, qreal viewportHeight)
{
    if (m_measured && offsetY == m_offsetY && contentHeight == m_contentHeight && viewportHeight == m_viewportHeight)
        return;
    m_offsetY = offsetY;
    m_contentHeight = contentHeight;
    m_viewportHeight = viewportHeight;
    Q_EMIT geometryChanged();
    // The first report is only the initial layout, not a scroll, so it places the knob without
    // showing the bar.
    if (!m_measured) {
        m_measured = true;
        return;
    }
    setVisible(true);
    scheduleHide();
}

void ThemedScrollBarModel::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    // Taken before either flag changes, so shownChanged is emitted just when the outcome really
    // differs.
    const bool wasShown = shown();
    m_hovering = hovering;
    if (hovering)
        m_visible = true;
    Q_EMIT hoveringChanged();
    if (shown() != wasShown)
        Q_EMIT shownChanged();
    // Needed on leaving too: a timeout during the hover hides nothing, so without a new start the
    // bar would stay visible.
    scheduleHide();
}

void ThemedScrollBarModel::scheduleHide()
{
    m_hide.start(); // restarting drops the pending hide
}

void ThemedScrollBarModel::setVisible(bool visible)
{
    const bool wasShown = shown();
    m_visible = visible;
    if (shown() != wasShown)
        Q_EMIT shownChanged();
}
