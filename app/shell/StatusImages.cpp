/*
 * Draws small status images in a given ink on transparent canvases, and formats the running time
 * as text. Sizes and coordinates are logical units: canvas() allocates the scaled pixels and sets
 * the ratio on the image, so the painters need no scaling of their own. composeStatusImage() puts
 * one such image and a text side by side, taking the ratio from the image.
 */
#include "app/shell/StatusImages.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace StatusImages {

namespace {

QImage canvas(qreal width, qreal height, qreal ratio)
{
    // Rounded up so that no edge is cut off, and at least one pixel so that the image is never
    // null for a zero size: 18 units at ratio 1.25 are 22.5, hence 23 pixels.
    QImage image(QSize(std::max(1, int(std::ceil(width * ratio))), std::max(1, int(std::ceil(height * ratio)))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The size in painter units: 36 pixels at ratio 2 count as 18.
QSizeF logicalSize(const QImage &image)
{
    return QSizeF(image.size()) / image.devicePixelRatio();
}

// A four-pointed spark centred at `c`.
QPainterPath spark(QPointF c, qreal r)
{
    QPainterPath path;
    // Sets how far the control points lie from the centre. At 0.5 the sides would be straight; a
    // smaller factor bends them inward.
    const qreal w = r * 0.28;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + w, c.y() - w, c.x() + r, c.y());
    path.quadTo(c.x() + w, c.y() + w, c.x(), c.y() + r);
    path.quadTo(c.x() - w, c.y() + w, c.x() - r, c.y());
    path.quadTo(c.x() - w, c.y() - w, c.x(), c.y() - r);
    return path;
}

QFont clockFont()
{
    // Fixed-width digits keep the running clock from jittering.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

QString clock(double seconds)
{
    // NaN, infinities and negative times count as 0, and the cap at 1e15 keeps the cast within
    // range. Fractions are dropped: 59.9 gives "0:59", 3725 gives "1:02:05".
    const double truncated = std::isfinite(seconds) ? std::trunc(seconds) : 0;
    const long long s = truncated > 0 ? static_cast<long long>(std::min(truncated, 1e15)) : 0;
    const long long h = s / 3600;
    const long long m = (s - h * 3600) / 60;
    const long long r = s % 60;
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", m, r);
    return QString::asprintf("%lld:%02lld:%02lld", h, m, r);
}

QImage markImage(const QColor &ink, qreal ratio)
{
    QImage image = canvas(12, 14, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A filled bookmark: a ribbon with a notch at the bottom, centred in the canvas.
    QPainterPath ribbon;
    ribbon.moveTo(2.5, 1);
    ribbon.lineTo(9.5, 1);
    ribbon.lineTo(9.5, 13);
    ribbon.lineTo(6, 10);
    ribbon.lineTo(2.5, 13);
    ribbon.closeSubpath();
    painter.fillPath(ribbon, ink);
    return image;
}

QImage pauseImage(qreal size, const QColor &ink, qreal ratio)
{
    QImage image = canvas(size, size, ratio);
    QPainter painter(&image);
    // Two bars of 0.3 leave a gap of 0.4: at size 10, bars 3 wide and 4 between them.
    const qreal bar = 0.3 * size;
    painter.fillRect(QRectF(0, 0, bar, size), ink);
    painter.fillRect(QRectF(size - bar, 0, bar, size), ink);
    return image;
}

QImage dotImage(qreal diameter, const QColor &ink, qreal ratio)
{
    QImage image = canvas(diameter, diameter, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    return image;
}

QImage brandTemplateImage(const QColor &ink, qreal ratio)
{
    QImage image = canvas(18, 18, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pencil leaning to the right, moved a little down and left to leave the corner to the sparks.
    painter.save();
    // The origin moves first and the rotation turns about it, so the pencil can be described
    // upright around (0, 0). Its tip at (0, 7) lands near (2.5, 15.4), at the lower left.
    painter.translate(7.5, 10.5);
    painter.rotate(45);
    QPainterPath pencil;
    pencil.addRoundedRect(QRectF(-1.9, -7, 3.8, 10), 0.8, 0.8);
    pencil.moveTo(-1.9, 3.6);
    pencil.lineTo(1.9, 3.6);
    pencil.lineTo(0, 7);
    pencil.closeSubpath();
    painter.fillPath(pencil, ink);
    // The sparks are placed in canvas coordinates, so the pencil's transform must be undone first.
    painter.restore();
    painter.fillPath(spark(QPointF(14.5, 3.5), 3.2), ink);
    painter.fillPath(spark(QPointF(16.2, 8.4), 1.6), ink);
    return image;
}

QImage composeStatusImage(const QImage &leading, const QString &text, const QColor &ink)
{
    const QFont font = clockFont();
    const QFontMetricsF metrics(font);
    const qreal tw = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    const qreal th = text.isEmpty() ? 0 : metrics.height();
    const QSizeF glyph = logicalSize(leading);
    // The 4 units are the gap before the text and stay even when there is none: a glyph 18 wide
    // and a text 30 wide give 52.
    const qreal width = std::max(1.0, std::ceil(tw + glyph.width() + 4));
    const qreal height = std::ceil(std::max({th, glyph.height(), 16.0}));
    // A null image has no ratio worth following, so the canvas then uses 2.
    const qreal ratio = leading.isNull() ? 2 : leading.devicePixelRatio();
    QImage image = canvas(width, height, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawImage(QRectF(QPointF(0, (height - glyph.height()) / 2), glyph), leading);
    if (!text.isEmpty()) {
        painter.setFont(font);
        painter.setPen(ink);
        // drawText() takes the baseline, not the top, so the ascent is added to the top of the
        // vertically centred line.
        painter.drawText(QPointF(glyph.width() + 4, (height - th) / 2 + metrics.ascent()), text);
    }
    return image;
}

} // namespace StatusImages
