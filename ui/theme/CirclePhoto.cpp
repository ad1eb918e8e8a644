/*
 * Decodes the bytes when they change and keeps the image, so a repaint only scales and clips it.
 */
#include "ui/theme/CirclePhoto.h"

#include <QPainter>
#include <QPainterPath>

CirclePhoto::CirclePhoto(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CirclePhoto::setImage(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    m_image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    update();
    Q_EMIT imageChanged();
}

void CirclePhoto::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds(0, 0, width(), height());
    // Scaled to fill, the excess cut evenly from both sides.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
    // A 200 x 100 image in a 50 x 50 item scales to 100 x 50, so the target starts at x = 25 - 50
    // = -25 and the clip hides 25 on either side.
    const QRectF target(bounds.center().x() - scaled.width() / 2,
        bounds.center().y() - scaled.height() / 2,
        scaled.width(),
        scaled.height());
    QPainterPath circle;
    circle.addEllipse(bounds);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(circle);
    painter->drawImage(target, m_image);
}
