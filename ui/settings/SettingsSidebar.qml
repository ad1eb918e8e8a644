import QtQuick
import Norvane.Theme
import Norvane.Settings

// The section list: the heading, a row per visible section and the version at the foot.
Rectangle {
    id: sidebar

    required property SettingsViewModel settings

    color: ThemeManager.sidebar

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 2

        Text {
            leftPadding: 14
            rightPadding: 14
            topPadding: 18
            bottomPadding: 12
            text: qsTr("Impostazioni")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.title2
            font.weight: Font.Bold
            color: ThemeManager.ink
        }

        Repeater {
            model: sidebar.settings.sidebarRows

            delegate: SettingsSidebarRow {
                required property var modelData
                x: 8
                width: sidebar.width - 16
                section: modelData.section
                title: modelData.title
                symbol: modelData.symbol
                current: sidebar.settings.section === modelData.section
                onClicked: sidebar.settings.section = modelData.section
            }
        }
    }

    Text {
        objectName: "settingsVersion"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 14
        anchors.bottomMargin: 14
        text: sidebar.settings.versionText
        textFormat: Text.PlainText
        font.pixelSize: Fonts.caption
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.3)
    }
}
