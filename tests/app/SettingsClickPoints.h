#pragma once

#include <QPoint>

// Where the controls of the settings window (900 × 660) are, for the test that drives the real
// binary with the pointer; the settings view's own test checks that each point lands on its control.
namespace SettingsClickPoints {

inline constexpr QPoint appearanceRow{107, 109}; // the sidebar's "Aspetto"
inline constexpr QPoint languagePicker{329, 131}; // on the appearance page
inline constexpr QPoint englishChoice{352, 245}; // in the picker's open menu
inline constexpr QPoint restartNow{575, 384}; // in the restart alert

} // namespace SettingsClickPoints
