/*
 * Serves theme icons as tinted images from a process-wide cache. source() encodes icon name and
 * colour in an address; requestImage() takes the rest of that address as id, looks it up together
 * with the size, and draws on a miss. Drawing happens outside the lock, so a slow icon does not
 * hold up requests for others.
 */
#include "ui/theme/SymbolImages.h"

#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPainter>
#include <QQmlEngine>

#include <atomic>

namespace {

constexpr auto kProvider = "symbol";
constexpr int kFallbackSize = 16;

// Shared by the providers of all engines. The mutex guards the hash; the counter is atomic because
// it is raised and read without the lock.
struct Drawn {
    QMutex mutex;
    QHash<QString, QImage> images; // by id and size
    std::atomic<int> count{0};
};

Drawn &drawn()
{
    static Drawn shared;
    return shared;
}

} // namespace

SymbolImages::SymbolImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QString SymbolImages::source(const QString &iconName, const QColor &color)
{
    if (iconName.isEmpty())
        return {};
    // An invalid or fully transparent colour becomes "0", which requestImage() reads as no tint;
    // opaque red becomes "ffff0000".
    const QString tint
        = color.isValid() && color.alpha() > 0 ? color.name(QColor::HexArgb).mid(1) : QStringLiteral("0");
    return QStringLiteral("image://%1/%2/%3").arg(QLatin1String(kProvider), iconName, tint);
}

void SymbolImages::installInto(QQmlEngine &engine)
{
    if (!engine.imageProvider(QLatin1String(kProvider)))
        engine.addImageProvider(QLatin1String(kProvider), new SymbolImages);
}

int SymbolImages::drawnCount()
{
    return drawn().count.load();
}

QImage SymbolImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Each side falls back on its own: a request of 24 by 0 is drawn at 24 by 16.
    const QSize wanted(requestedSize.width() > 0 ? requestedSize.width() : kFallbackSize,
        requestedSize.height() > 0 ? requestedSize.height() : kFallbackSize);
    const QString key = id + u'@' + QString::number(wanted.width()) + u'x' + QString::number(wanted.height());
    Drawn &cache = drawn();
    {
        const QMutexLocker lock(&cache.mutex);
        if (const auto found = cache.images.constFind(key); found != cache.images.constEnd()) {
            if (size)
                *size = found->size();
            return *found;
        }
    }
    // The tint follows the last slash, so an icon name may itself contain slashes.
    const qsizetype slash = id.lastIndexOf(u'/');
    const QString name = slash < 0 ? id : id.left(slash);
    const QString tint = slash < 0 ? QString() : id.mid(slash + 1);
    QImage image(wanted, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Drawn at the size asked for, centred, the icon's own proportions kept.
        QIcon::fromTheme(name).paint(&painter, image.rect(), Qt::AlignCenter);
        if (tint != u"0") {
            const QColor color = QColor::fromString(u'#' + tint);
            if (color.isValid()) {
                // SourceIn keeps the icon's coverage and replaces its colour; a plain fill would
                // paint the whole rectangle.
                painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                painter.fillRect(image.rect(), color);
            }
        }
    }
    ++cache.count;
    // Another thread may have drawn the same key meanwhile. Both draws are counted, and the later
    // insert replaces an equal image.
    const QMutexLocker lock(&cache.mutex);
    cache.images.insert(key, image);
    if (size)
        *size = image.size();
    return image;
}
