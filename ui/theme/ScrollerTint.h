#pragma once

#include "ui/theme/DynamicColor.h"

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The knob colour of the ordinary scroll bars (TintedScrollBar.qml), written only by the theme:
// the secondary label colour at first, then the preset's accent pair.
class ScrollerTint : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor knob READ knobColor NOTIFY knobChanged)

public:
    static ScrollerTint &shared();
    static ScrollerTint *create(QQmlEngine *, QJSEngine *engine);

    [[nodiscard]] static DynamicColor knob();
    static void setKnob(const DynamicColor &knob);
    // The appearance the process draws in; the knob resolves by it.
    static void setDark(bool dark);

    // The knob at its drawing alpha (0.6) in the current appearance.
    [[nodiscard]] QColor knobColor() const;

    // The capsule drawn for a knob part `rect`: inset across its thickness by 1.5 and along
    // it by 1; an empty rectangle when the part is 1 or less in either direction.
    Q_INVOKABLE static QRectF knobShape(const QRectF &rect);

Q_SIGNALS:
    void knobChanged();

private:
    ScrollerTint() = default;

    DynamicColor m_knob{0x3C3C43, 0xEBEBF5};
    bool m_dark = false;
};
