import QtQuick
import Norvane.Theme

// The settings window's content until its sections arrive: its themed background.
Rectangle {
    color: ThemeManager.background
}
