/*
 * Decodes the image and encodes it again as PNG, all in memory; bytes that cannot be decoded or
 * encoded give none.
 */
#include "app/shell/PhotoConverterQImage.h"

#include <QBuffer>
#include <QImage>

std::optional<QByteArray> PhotoConverterQImage::pngData(const QByteArray &image) const
{
    const QImage decoded = QImage::fromData(image);
    if (decoded.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !decoded.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}
