#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The colour of a person's avatar: the project colour at the sum of the folded name's Unicode
// scalars modulo 8, so every spelling of one name gets one colour; an empty name gets blu.
[[nodiscard]] QColor personAvatarColor(const QString &name);

// The avatar rules for QML: PersonAvatar.color(name).
class PersonAvatar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    Q_INVOKABLE [[nodiscard]] static QColor color(const QString &name) { return personAvatarColor(name); }

    static PersonAvatar *create(QQmlEngine *, QJSEngine *) { return new PersonAvatar; }
};
