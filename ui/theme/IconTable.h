#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The one table from the symbol names the views use to freedesktop icon names, which the
// Adwaita theme (the fallback theme) has on every desktop. In QML: icon.name: Icons.name("plus").
class IconTable : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Icons)
    QML_SINGLETON
    Q_PROPERTY(double shadowStrength READ shadowStrength CONSTANT)

public:
    [[nodiscard]] static const QHash<QString, QString> &table();
    // The icon name of `symbol`; an unknown symbol is logged and gives an empty name.
    Q_INVOKABLE static QString name(const QString &symbol);

    // The address of the icon `iconName` (as name() gives it) drawn in `color` (none: its own
    // colours), for an Image: drawn once per size and colour for every image that shows it.
    Q_INVOKABLE static QString image(const QString &iconName, const QColor &color = QColor());
    // The soft shadow of cards as one shared nine-patch (see ShadowImages): its address, its
    // border and the strength it is drawn at.
    Q_INVOKABLE static QString shadow(double blur, double cornerRadius);
    Q_INVOKABLE static int shadowBorder(double blur, double cornerRadius);
    [[nodiscard]] static double shadowStrength();

    // Icons come from the desktop's theme, else from Adwaita, which has every name above. Also
    // where the platform names no theme (offscreen) or no icon folders.
    static void installThemeFallback();

    // The engine that first asks for the table is given the images too.
    static IconTable *create(QQmlEngine *engine, QJSEngine *);

private:
    // Made through create() only: QML prefers a default constructor to it.
    IconTable() = default;
};
