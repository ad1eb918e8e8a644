import QtQuick
import Norvane.Theme
import Norvane.Settings

// The interface language, the appearance, the colour theme and the size of note text. All but
// the language go to the theme model at once; a new language asks for a restart.
Column {
    id: page

    required property SettingsViewModel settings
    readonly property AppearancePageModel model: settings.appearance

    spacing: 10

    SettingsHeading {
        text: qsTr("Lingua")
    }
    SettingsPicker {
        objectName: "languagePicker"
        accessibleLabel: qsTr("Lingua")
        options: page.model.languageOptions
        selection: page.model.language
        onChosen: value => page.model.chooseLanguage(value)
    }
    SettingsNote {
        text: qsTr("Cambia la lingua dell'interfaccia, del riassunto e della trascrizione. L'interfaccia si aggiorna al riavvio dell'app.")
    }

    Item {
        width: page.width
        height: 17

        Rectangle {
            y: 8
            width: parent.width
            height: 1
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
        }
    }

    SettingsHeading {
        text: qsTr("Aspetto")
    }
    PillSelector {
        objectName: "appearancePills"
        options: page.model.appearanceOptions
        selection: ThemeManager.appearance
        onActivated: value => ThemeManager.appearance = value
    }

    SettingsHeading {
        topPadding: 8
        text: qsTr("Tema")
    }
    Grid {
        id: grid
        objectName: "themeGrid"
        width: page.width
        columns: page.model.themeColumns(width)
        spacing: 12

        Repeater {
            model: ThemeManager.presets

            delegate: ThemeSwatch {
                required property var modelData
                objectName: "swatch_" + modelData.id
                width: (grid.width - (grid.columns - 1) * grid.spacing) / grid.columns
                preset: modelData
                selected: modelData.id === ThemeManager.presetID
                onClicked: ThemeManager.presetID = modelData.id
            }
        }
    }

    TextSizeRow {
        width: page.width
        options: page.model.textSizeOptions
    }
}
