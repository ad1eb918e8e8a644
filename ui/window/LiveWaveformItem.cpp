#include "ui/window/LiveWaveformItem.h"

#include "Core/audio/LevelMeter.h"
#include "Core/recorder/LiveWaveform.h"

#include <QPainter>

#include <algorithm>

LiveWaveformItem::LiveWaveformItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setOpaquePainting(false);
}

void LiveWaveformItem::setMeter(LevelMeter *meter)
{
    if (m_meter == meter)
        return;
    if (m_meter)
        disconnect(m_meter, nullptr, this, nullptr);
    m_meter = meter;
    if (meter)
        connect(meter, &LevelMeter::levelsChanged, this, [this] { update(); });
    Q_EMIT meterChanged();
    update();
}

void LiveWaveformItem::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void LiveWaveformItem::paint(QPainter *painter)
{
    if (m_meter)
        paintLevels(*painter, m_meter->levels(), size(), m_color);
}

void LiveWaveformItem::paintLevels(
    QPainter &painter, const QList<float> &levels, const QSizeF &size, const QColor &color)
{
    const QList<LiveWaveform::Bar> bars = LiveWaveform::bars(levels, size.width(), size.height());
    if (bars.isEmpty())
        return;
    QColor fill = color;
    fill.setAlphaF(float(fill.alphaF() * LiveWaveform::barOpacity));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Each bar is a capsule: a rectangle between two round ends. Drawn piece by piece, which
    // the raster engine fills many times faster than one path of every bar; the pieces replace
    // rather than blend where they meet, so the overlaps do not show darker.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const LiveWaveform::Bar &bar : bars) {
        // The rest lie beyond the right edge.
        if (bar.x >= size.width())
            break;
        const double r = std::min(bar.cornerRadius, std::min(bar.width, bar.height) / 2);
        if (bar.height >= bar.width) {
            painter.drawEllipse(QRectF(bar.x, bar.y, bar.width, 2 * r));
            painter.drawEllipse(QRectF(bar.x, bar.y + bar.height - 2 * r, bar.width, 2 * r));
            painter.drawRect(QRectF(bar.x, bar.y + r, bar.width, bar.height - 2 * r));
        } else {
            painter.drawEllipse(QRectF(bar.x, bar.y, 2 * r, bar.height));
            painter.drawEllipse(QRectF(bar.x + bar.width - 2 * r, bar.y, 2 * r, bar.height));
            painter.drawRect(QRectF(bar.x + r, bar.y, bar.width - 2 * r, bar.height));
        }
    }
    painter.restore();
}
