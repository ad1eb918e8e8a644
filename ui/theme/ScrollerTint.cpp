/*
 * Holds one process-wide knob colour and the light or dark flag it resolves by. The static setters
 * change that one instance and signal only on a real change, so QML bindings to the knob follow
 * either.
 */
#include "ui/theme/ScrollerTint.h"

#include <QJSEngine>

ScrollerTint &ScrollerTint::shared()
{
    static ScrollerTint *instance = new ScrollerTint;
    return *instance;
}

ScrollerTint *ScrollerTint::create(QQmlEngine *, QJSEngine *engine)
{
    ScrollerTint *tint = &shared();
    // Without this the QML engine could delete the instance that C++ code still uses.
    engine->setObjectOwnership(tint, QJSEngine::CppOwnership);
    return tint;
}

DynamicColor ScrollerTint::knob()
{
    return shared().m_knob;
}

void ScrollerTint::setKnob(const DynamicColor &knob)
{
    ScrollerTint &tint = shared();
    if (tint.m_knob == knob)
        return;
    tint.m_knob = knob;
    Q_EMIT tint.knobChanged();
}

void ScrollerTint::setDark(bool dark)
{
    ScrollerTint &tint = shared();
    if (tint.m_dark == dark)
        return;
    tint.m_dark = dark;
    Q_EMIT tint.knobChanged();
}

QColor ScrollerTint::knobColor() const
{
    QColor c = m_knob.resolve(m_dark);
    c.setAlphaF(0.6f);
    return c;
}

QRectF ScrollerTint::knobShape(const QRectF &rect)
{
    if (rect.width() <= 1 || rect.height() <= 1)
        return {};
    // A part 8 wide and 100 high becomes 5 by 98.
    if (rect.width() <= rect.height()) // vertical
        return rect.adjusted(1.5, 1, -1.5, -1);
    return rect.adjusted(1, 1.5, -1, -1.5);
}
