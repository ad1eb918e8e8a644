#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The factor of the note views' font sizes for the theme's text size: 0.9, 1.0, 1.22, 1.5.
class TextScale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Any value outside the four sizes reads as the medium one.
    Q_INVOKABLE static qreal factor(int textSize);

    static TextScale *create(QQmlEngine *, QJSEngine *) { return new TextScale; }
};
