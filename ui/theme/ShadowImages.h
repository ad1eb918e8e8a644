#pragma once

#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

// The soft shadow under cards as one image per blur and corner radius, drawn once and shared
// by every card (a nine-patch: the card's size does not matter), where each card stacked eight
// rounded rectangles of its own. The rings are drawn at `referenceStrength`; a card shows its
// strength as the image's opacity. In QML through SoftCardShadow: "image://shadow/<blur>/<radius>".
class ShadowImages : public QQuickImageProvider
{
public:
    static constexpr double referenceStrength = 0.3;
    static constexpr int rings = 8;

    ShadowImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    [[nodiscard]] static QString source(double blur, double cornerRadius);
    // The width of the image's border, which the nine-patch keeps unscaled.
    [[nodiscard]] static int border(double blur, double cornerRadius);
    static void installInto(QQmlEngine &engine);
};
