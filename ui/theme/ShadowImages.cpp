/*
 * Draws a card's soft shadow on request and builds the address that leads to it. QML asks source()
 * for an address and border() for the nine-patch margin; the engine later hands the address's tail
 * to requestImage(), which parses the two numbers back and draws. Both sides rely on border(), so
 * the margin QML keeps unscaled is the one the image was drawn with.
 */
#include "ui/theme/ShadowImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <cmath>

namespace {

constexpr auto kProvider = "shadow";

} // namespace

ShadowImages::ShadowImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QString ShadowImages::source(double blur, double cornerRadius)
{
    return QStringLiteral("image://%1/%2/%3")
        .arg(QLatin1String(kProvider), QString::number(blur, 'g', 6), QString::number(cornerRadius, 'g', 6));
}

int ShadowImages::border(double blur, double cornerRadius)
{
    return int(std::ceil(blur + cornerRadius));
}

void ShadowImages::installInto(QQmlEngine &engine)
{
    if (!engine.imageProvider(QLatin1String(kProvider)))
        engine.addImageProvider(QLatin1String(kProvider), new ShadowImages);
}

QImage ShadowImages::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(u'/');
    const double blur = std::max(0.0, parts.value(0).toDouble());
    // Missing, unparsable or negative parts count as zero, so a malformed id still yields a valid
    // image of at least one pixel.
    const double radius = std::max(0.0, parts.value(1).toDouble());
    // The card in the middle is a square of two corner radii and one pixel that the nine-patch
    // stretches; the rings grow from its edge over the blur.
    const int edge = border(blur, radius);
    // Blur 10 and radius 12 give edge 22 and side 45: the card spans 10 to 35, and the widest
    // ring, spread by 10, reaches the image's edges at 0 and 45.
    const int side = 2 * edge + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(referenceStrength / rings)));
        const QRectF card(edge - radius, edge - radius, 2 * radius + 1, 2 * radius + 1);
        for (int ring = 0; ring < rings; ++ring) {
            const double spread = blur * (ring + 1) / rings;
            painter.drawRoundedRect(card.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
        }
    }
    if (size)
        *size = image.size();
    return image;
}
