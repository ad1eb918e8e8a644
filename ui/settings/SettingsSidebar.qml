import QtQuick
import Norvane.Theme
import Norvane.Settings

// The section list: the heading, a row per visible section and the version at the foot.
Rectangle {
    id: sidebar

    required property SettingsViewModel settings

    color: ThemeManager.sidebar

    // The current row's rounded rectangle, one for the list rather than one in every row.
    Rectangle {
        readonly property Item row: {
            for (let i = 0; i < sectionRows.count; ++i) {
                const item = sectionRows.itemAt(i)
                if (item && item.current)
                    return item
            }
            return null
        }
        visible: row !== null
        x: 8
        y: row ? list.y + rowList.y + row.y : 0
        width: sidebar.width - 16
        height: row ? row.height : 0
        radius: 8
        color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.14)
    }

    Column {
        id: list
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

        Column {
            id: rowList
            width: parent.width
            spacing: 2

            Repeater {
                id: sectionRows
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

            // One pointing hand over the rows.
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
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
