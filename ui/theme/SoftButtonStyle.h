/*
 * Gives a QML button its colours as read-only properties driven by two variant flags. The flags
 * are the object's own state; the colours are worked out on each read from them and the current
 * theme. One signal serves all five properties, so a change of variant or theme makes bindings to
 * the colours evaluate again.
 */
#pragma once

#include "ui/theme/ThemePreset.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Colours of the soft button (SoftButton.qml) by variant; `prominent` wins over `danger`.
class SoftButtonStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool prominent READ prominent WRITE setProminent NOTIFY changed)
    Q_PROPERTY(bool danger READ danger WRITE setDanger NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)

public:
    // The three colours are computed together, so text and fill come from the same variant.
    struct Colours {
        QColor foreground;
        QColor fill;
        QColor border;
    };
    [[nodiscard]] static Colours colours(bool prominent, bool danger, const ThemePreset &preset, bool dark);
    // The contrast ratio of white text on the fill (WCAG: 4.5 and more reads as body text).
    [[nodiscard]] static double contrastWithWhite(const QColor &fill);

    // Connects to the shared theme manager, creating it if this is its first use.
    explicit SoftButtonStyle(QObject *parent = nullptr);

    [[nodiscard]] bool prominent() const { return m_prominent; }
    void setProminent(bool prominent);
    [[nodiscard]] bool danger() const { return m_danger; }
    void setDanger(bool danger);

    [[nodiscard]] QColor foreground() const { return current().foreground; }
    [[nodiscard]] QColor fill() const { return current().fill; }
    [[nodiscard]] QColor border() const { return current().border; }

Q_SIGNALS:
    void changed();

private:
    // Reads the manager's state at call time; nothing is cached, so there is no copy to refresh
    // when the theme changes.
    [[nodiscard]] Colours current() const;

    bool m_prominent = false;
    bool m_danger = false;
};
