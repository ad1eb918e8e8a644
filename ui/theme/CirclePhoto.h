#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// An image file's bytes drawn to fill a circle, cropped to it; nothing while they do not decode.
class CirclePhoto : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QByteArray image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
    explicit CirclePhoto(QQuickItem *parent = nullptr);

    [[nodiscard]] QByteArray image() const { return m_bytes; }
    void setImage(const QByteArray &bytes);
    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QByteArray m_bytes;
    QImage m_image;
};
