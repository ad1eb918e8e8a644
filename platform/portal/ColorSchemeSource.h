#pragma once

#include <QObject>

// Where the desktop's light/dark preference comes from. The theme asks it only while the
// user's appearance choice is "system".
class ColorSchemeSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // True when the desktop prefers dark; false for light, no preference or no answer.
    [[nodiscard]] virtual bool prefersDark() const = 0;

Q_SIGNALS:
    void prefersDarkChanged();
};
