import QtQuick
import QtQuick.Controls
import Norvane.Theme

// While a recording is captured or processed: what is under way.
Rectangle {
    id: banner

    property string text: ""

    objectName: "homeBanner"
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.25)

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        BusyIndicator {
            running: banner.visible
            implicitWidth: 16
            implicitHeight: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "homeBannerText"
            anchors.verticalCenter: parent.verticalCenter
            text: banner.text
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.85)
        }
    }
}
