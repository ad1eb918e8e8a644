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

// The initials of a person's avatar: the first character of the first two pieces of the name
// split at spaces (U+0020 only), upper case; "" for a name without any.
[[nodiscard]] QString personInitials(const QString &name);

// The colour of the initials on that avatar: white, or near-black where white would not read
// (on the yellow avatar it was 1.8 to 1).
[[nodiscard]] QColor personInitialsColor(const QColor &avatar);

// The avatar rules for QML: PersonAvatar.color(name).
class PersonAvatar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    Q_INVOKABLE [[nodiscard]] static QColor color(const QString &name) { return personAvatarColor(name); }

    Q_INVOKABLE [[nodiscard]] static QString initials(const QString &name) { return personInitials(name); }

    Q_INVOKABLE [[nodiscard]] static QColor initialsColor(const QColor &avatar) { return personInitialsColor(avatar); }

    static PersonAvatar *create(QQmlEngine *, QJSEngine *) { return new PersonAvatar; }
};
