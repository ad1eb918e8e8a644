import QtQuick
import Norvane.Theme

Grid {
    columns: 4
    spacing: 14

    Repeater {
        model: ThemeManager.presets

        ThemeSwatch {
            required property var modelData
            width: 110
            preset: modelData
            selected: modelData.id === ThemeManager.presetID
        }
    }
}
