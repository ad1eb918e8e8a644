#include "ui/window/LiveWaveformItem.h"

#include "Core/audio/LevelMeter.h"
#include "Core/recorder/LiveWaveform.h"

#include <QPainter>
#include <QPainterPath>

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
    QPainterPath path;
    for (const LiveWaveform::Bar &bar : bars) {
        // The rest lie beyond the right edge.
        if (bar.x >= size.width())
            break;
        path.addRoundedRect(QRectF(bar.x, bar.y, bar.width, bar.height), bar.cornerRadius, bar.cornerRadius);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill);
}
