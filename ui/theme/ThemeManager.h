/*
 * Holds the user's look and offers it as colours ready to bind. Choices are stored as a preset id,
 * an appearance and a text size; the colour getters resolve the preset by the cached dark flag on
 * each read, so no resolved colour can go stale. That flag depends on the appearance and, under
 * System, on the colour scheme source. Code that draws with these colours can listen to
 * coloursChanged alone, which follows both a new preset and a flip of the flag.
 */
#pragma once

#include "ui/theme/AppAppearance.h"
#include "ui/theme/TextSize.h"
#include "ui/theme/ThemePreset.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ColorSchemeSource;
class Defaults;
class QJSEngine;
class QQmlEngine;

// The user's look: colour preset, appearance and text size, kept in the defaults
// ("themePresetID", "appearance", "textSize"). One per process (shared()); the colour
// properties resolve the preset by the effective appearance and change with it.
class ThemeManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString presetID READ presetID WRITE setPresetID NOTIFY presetIDChanged)
    Q_PROPERTY(ThemePreset preset READ preset NOTIFY presetIDChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString appearance READ appearanceRaw WRITE setAppearanceRaw NOTIFY appearanceChanged)
    Q_PROPERTY(int textSize READ textSizeRaw WRITE setTextSizeRaw NOTIFY textSizeChanged)
    Q_PROPERTY(double textScale READ textScale NOTIFY textSizeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(QColor background READ background NOTIFY coloursChanged)
    Q_PROPERTY(QColor sidebar READ sidebar NOTIFY coloursChanged)
    Q_PROPERTY(QColor card READ card NOTIFY coloursChanged)
    Q_PROPERTY(QColor ink READ ink NOTIFY coloursChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY coloursChanged)
    Q_PROPERTY(QColor label READ label NOTIFY coloursChanged)
    Q_PROPERTY(QColor secondaryLabel READ secondaryLabel NOTIFY coloursChanged)
    Q_PROPERTY(QColor systemRed READ systemRed NOTIFY coloursChanged)

public:
    // Keeps a reference to `defaults`, which must outlive the manager. Constructing any instance
    // also overwrites the process-wide mirror behind currentPreset() and the scroller tint.
    explicit ThemeManager(Defaults &defaults, QObject *parent = nullptr);

    static ThemeManager &shared();
    static ThemeManager *create(QQmlEngine *, QJSEngine *engine);

    // The preset of the shared model, for code that does not observe it.
    [[nodiscard]] static const ThemePreset &currentPreset();

    [[nodiscard]] QString presetID() const { return m_presetID; }
    // Keeps and stores the id as given. An unknown one makes preset() fall back to "mirtillo",
    // while presetID() still returns what was set.
    void setPresetID(const QString &id);
    [[nodiscard]] const ThemePreset &preset() const { return ThemePreset::byID(m_presetID); }
    [[nodiscard]] QVariantList presets() const;

    [[nodiscard]] AppAppearance appearance() const { return m_appearance; }
    void setAppearance(AppAppearance appearance);
    [[nodiscard]] QString appearanceRaw() const { return rawValue(m_appearance); }
    // Text that names no appearance is ignored, leaving the current choice and the defaults
    // untouched.
    void setAppearanceRaw(const QString &raw);

    [[nodiscard]] TextSize textSize() const { return m_textSize; }
    void setTextSize(TextSize size);
    [[nodiscard]] int textSizeRaw() const { return static_cast<int>(m_textSize); }
    // Takes 0 to 3; other numbers are ignored rather than clamped.
    void setTextSizeRaw(int raw);
    [[nodiscard]] double textScale() const { return textSizeFactor(m_textSize); }

    // The desktop's preference, consulted while the appearance is "system"; none reads light.
    void setColorSchemeSource(ColorSchemeSource *source);
    // The effective appearance, already decided between the user's choice and the desktop's
    // preference.
    [[nodiscard]] bool isDark() const { return m_dark; }

    [[nodiscard]] DynamicColor accentPair() const { return preset().accent(); }
    [[nodiscard]] QColor background() const { return preset().background().resolve(m_dark); }
    [[nodiscard]] QColor sidebar() const { return preset().sidebar().resolve(m_dark); }
    [[nodiscard]] QColor card() const { return preset().card().resolve(m_dark); }
    [[nodiscard]] QColor ink() const { return preset().ink().resolve(m_dark); }
    [[nodiscard]] QColor accent() const { return accentPair().resolve(m_dark); }
    [[nodiscard]] QColor label() const;
    [[nodiscard]] QColor secondaryLabel() const;
    [[nodiscard]] QColor systemRed() const;

    // Re-reads the three keys (after sync wrote them) and assigns only what differs.
    Q_INVOKABLE void reloadFromDefaults();

Q_SIGNALS:
    void presetIDChanged();
    void appearanceChanged();
    void textSizeChanged();
    void darkChanged();
    // Emitted after presetIDChanged or darkChanged, when the new state is already in place.
    void coloursChanged();

private:
    // One validated reading of the three keys, shared by the constructor and reloadFromDefaults().
    struct Stored {
        QString presetID;
        AppAppearance appearance = AppAppearance::System;
        TextSize textSize = TextSize::Small;
    };
    [[nodiscard]] Stored readStored() const;
    void updateMirrors();
    // The one place that changes m_dark. It must run whenever the appearance, the source or the
    // source's preference changes.
    void updateDark();

    Defaults &m_defaults;
    // Not owned. The pointer turns null when the source is destroyed, so the next updateDark()
    // under System reads light instead of following a dangling pointer.
    QPointer<ColorSchemeSource> m_source;
    QString m_presetID;
    AppAppearance m_appearance = AppAppearance::System;
    TextSize m_textSize = TextSize::Small;
    // Starts light, so a manager constructed into a dark appearance emits darkChanged from its
    // constructor, before anyone can be connected.
    bool m_dark = false;
};
