#pragma once

#include "platform/portal/ColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QString>

// The desktop's colour scheme from the XDG desktop portal: the "color-scheme" value of the
// "org.freedesktop.appearance" namespace, read once and then followed through SettingChanged.
// Without a portal the preference stays light.
class ColorSchemePortal : public ColorSchemeSource
{
    Q_OBJECT

public:
    explicit ColorSchemePortal(const QDBusConnection &bus, QObject *parent = nullptr);

    [[nodiscard]] bool prefersDark() const override { return m_dark; }

    // True once the first read has been answered (or has failed).
    [[nodiscard]] bool settled() const { return m_settled; }

    // The portal's value: 0 no preference, 1 prefer dark, 2 prefer light.
    [[nodiscard]] static bool isDark(const QVariant &value);

Q_SIGNALS:
    void settledChanged();

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void apply(bool dark);

    QDBusConnection m_bus;
    bool m_dark = false;
    bool m_settled = false;
};
