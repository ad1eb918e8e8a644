#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The project colours for QML, by raw value; an unknown value gives a transparent colour
// and an empty label.
class FolderColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList names READ names CONSTANT)

public:
    [[nodiscard]] static QStringList names();
    Q_INVOKABLE static QColor color(const QString &raw);
    Q_INVOKABLE static QString label(const QString &raw);

    static FolderColors *create(QQmlEngine *, QJSEngine *) { return new FolderColors; }
};
