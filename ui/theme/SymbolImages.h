#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

// The theme's icons as images: each icon is looked up, drawn and tinted once per size and
// colour, and every image that asks for the same one shares it (and the window its texture),
// where an IconImage per row reads and rasterises its SVG again. In QML through ThemeIcon:
// "image://symbol/<icon name>/<colour as #aarrggbb without the #>".
class SymbolImages : public QQuickImageProvider
{
public:
    SymbolImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The address of an icon in a colour (a colour without alpha: the icon's own colours).
    [[nodiscard]] static QString source(const QString &iconName, const QColor &color);
    // Adds the provider to `engine` unless it has it.
    static void installInto(QQmlEngine &engine);
    // How many images have been drawn in this process, for the tests.
    [[nodiscard]] static int drawnCount();
};
