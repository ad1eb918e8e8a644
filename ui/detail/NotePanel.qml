import QtQuick
import QtQuick.Layouts
import Norvane.Theme

// The frame of a panel that takes the whole AI-note tab.
Rectangle {
    id: panel

    default property alias content: column.data
    property string symbol: ""
    property color symbolColor: ThemeManager.accent
    property bool busy: false
    property string title: ""
    property string message: ""

    implicitHeight: column.implicitHeight + 36
    radius: 12
    color: ThemeManager.card
    border.width: 1
    border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 14

        PanelTitle {
            symbol: panel.symbol
            symbolColor: panel.symbolColor
            busy: panel.busy
            text: panel.title
        }
        Text {
            Layout.fillWidth: true
            text: panel.message
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
    }
}
