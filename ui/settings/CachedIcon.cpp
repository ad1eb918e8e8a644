/*
 * Draws a named theme icon in one colour through the scene graph, keeping finished pixels in a
 * hash shared by all items. Changes of name, colour, size, scene or pixel ratio go through
 * refresh(), which fetches the raster and, when it is a different image, sets m_imageChanged and
 * calls update(). updatePaintNode() then makes a texture of it. That step reads the item's own
 * m_image and never the hash, because it may run on the render thread.
 */
#include "ui/settings/CachedIcon.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>

namespace {

struct Key {
    QString name;
    QSize pixels;
    QRgb color;
    bool operator==(const Key &) const = default;
};

// Mixes the same fields that operator== compares, so equal keys hash alike.
size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.pixels.width(), key.pixels.height(), key.color);
}

// Filled and read on the main thread only; a few hundred bytes an entry, a few dozen entries.
QHash<Key, QImage> &rasters()
{
    static QHash<Key, QImage> cache;
    return cache;
}

} // namespace

CachedIcon::CachedIcon(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode().
    setFlag(ItemHasContents);
}

void CachedIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    refresh();
    Q_EMIT nameChanged();
}

void CachedIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    refresh();
    Q_EMIT colorChanged();
}

QImage CachedIcon::raster(const QString &name, QSize pixels, const QColor &color)
{
    if (name.isEmpty() || pixels.isEmpty())
        return {};
    const Key key{name, pixels, color.rgba()};
    auto found = rasters().constFind(key);
    if (found != rasters().constEnd())
        return *found;
    QImage image = QIcon::fromTheme(name).pixmap(pixels).toImage();
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(1);
        // SourceIn replaces the colour and keeps the icon's alpha: a half transparent pixel filled
        // with opaque red becomes half transparent red. A fully transparent colour skips the tint
        // and leaves the icon's own colours.
        if (color.alpha() > 0) {
            QPainter painter(&image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
    }
    // Null results are stored too, so a name the theme lacks is looked up once for each size and
    // colour.
    rasters().insert(key, image);
    return image;
}

void CachedIcon::componentComplete()
{
    QQuickItem::componentComplete();
    refresh();
}

void CachedIcon::geometryChange(const QRectF &now, const QRectF &before)
{
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size())
        refresh();
}

void CachedIcon::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        refresh();
}

void CachedIcon::refresh()
{
    // Properties arrive one at a time during creation; waiting for componentComplete() avoids
    // rasters for half-set items.
    if (!isComponentComplete())
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so that a fraction of a pixel is not lost: 15 at a ratio of 1.25 is 18.75, hence
    // 19.
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    QImage image = raster(m_name, pixels, m_color);
    // Copies of one QImage share a cache key, so a hash hit on the image already held causes no
    // repaint or upload.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = std::move(image);
    m_imageChanged = true;
    update();
}

QSGNode *CachedIcon::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when a new one is set or when it is itself destroyed.
        node->setOwnsTexture(true);
        // A new node has no texture, even if this image was uploaded for an earlier node.
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    // The raster is made at the item's size; centred as a theme icon is.
    const QSizeF shown = QSizeF(m_image.size()) / (window() ? window()->effectiveDevicePixelRatio() : 1.0);
    // A 19 pixel image at a ratio of 1.25 is 15.2 wide, so in an item 15 wide it starts at -0.1.
    node->setRect(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
    node->setSourceRect(QRectF(QPointF(0, 0), m_image.size()));
    return node;
}
