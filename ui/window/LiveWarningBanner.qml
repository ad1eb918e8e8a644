import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme

// One warning of the session, on an orange band as wide as the column.
Rectangle {
    id: banner

    property string text
    readonly property color orange: ThemeManager.dark ? "#FF9F0A" : "#FF9500"

    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: Qt.rgba(orange.r, orange.g, orange.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(orange.r, orange.g, orange.b, 0.4)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 8

        IconImage {
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            name: Icons.name("exclamationmark.triangle.fill")
            color: banner.orange
        }
        Text {
            Layout.fillWidth: true
            text: banner.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.ink
        }
    }
}
