#pragma once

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

public:
    [[nodiscard]] static const QHash<QString, QString> &table();
    // The icon name of `symbol`; an unknown symbol is logged and gives an empty name.
    Q_INVOKABLE static QString name(const QString &symbol);

    // Icons come from the desktop's theme, else from Adwaita, which has every name above. Also
    // where the platform names no theme (offscreen) or no icon folders.
    static void installThemeFallback();

    static IconTable *create(QQmlEngine *, QJSEngine *) { return new IconTable; }
};
