#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A theme icon tinted with one colour, drawn at the item's size. The tinted raster is kept for
// the process, keyed by name, size and colour, so a window opened again draws its icons without
// reading or rasterising an SVG on the main thread. Looks as IconImage with `name` and `color`.
class CachedIcon : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // A freedesktop icon name (Icons.name(symbol)).
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit CachedIcon(QQuickItem *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The tinted raster of `name` at `pixels`; null when the theme has no such icon.
    [[nodiscard]] static QImage raster(const QString &name, QSize pixels, const QColor &color);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void componentComplete() override;

private:
    void refresh();

    QString m_name;
    QColor m_color;
    QImage m_image;
    bool m_imageChanged = false;
};
