#pragma once

#include "ui/theme/DynamicColor.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One of the eight colour themes: five colours, each with a light and a dark value.
class ThemePreset
{
    Q_GADGET
    QML_VALUE_TYPE(themePreset)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)

public:
    QString id;
    QString name;
    quint32 bgLight = 0;
    quint32 bgDark = 0;
    quint32 sidebarLight = 0;
    quint32 sidebarDark = 0;
    quint32 cardLight = 0;
    quint32 cardDark = 0;
    quint32 inkLight = 0;
    quint32 inkDark = 0;
    quint32 accentLight = 0;
    quint32 accentDark = 0;

    [[nodiscard]] DynamicColor background() const { return {bgLight, bgDark}; }
    [[nodiscard]] DynamicColor sidebar() const { return {sidebarLight, sidebarDark}; }
    [[nodiscard]] DynamicColor card() const { return {cardLight, cardDark}; }
    [[nodiscard]] DynamicColor ink() const { return {inkLight, inkDark}; }
    [[nodiscard]] DynamicColor accent() const { return {accentLight, accentDark}; }

    // For the swatches, which show every preset in the window's appearance.
    Q_INVOKABLE QColor bgColor(bool dark) const { return background().resolve(dark); }
    Q_INVOKABLE QColor sidebarColor(bool dark) const { return sidebar().resolve(dark); }
    Q_INVOKABLE QColor inkColor(bool dark) const { return ink().resolve(dark); }
    Q_INVOKABLE QColor accentColor(bool dark) const { return accent().resolve(dark); }

    // The eight presets in their fixed order; "mirtillo" first.
    [[nodiscard]] static const QList<ThemePreset> &all();

    // The preset whose id equals `id` exactly, else "mirtillo".
    [[nodiscard]] static const ThemePreset &byID(const QString &id);

    friend bool operator==(const ThemePreset &, const ThemePreset &) = default;
};
