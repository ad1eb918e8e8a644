import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// One section in the sidebar; the whole rounded rectangle is its hit area.
T.AbstractButton {
    id: row

    property string section
    property string title
    property string symbol
    property bool current: false

    objectName: "settingsRow_" + section
    implicitHeight: content.implicitHeight + 16
    Accessible.name: title
    Accessible.checked: current

    contentItem: Item {}

    background: Rectangle {
        radius: 8
        color: row.current ? Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.14)
                           : "transparent"
    }

    Row {
        id: content
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Item {
            width: 22
            height: 16
            anchors.verticalCenter: parent.verticalCenter

            IconImage {
                anchors.centerIn: parent
                width: 16
                height: 16
                name: Icons.name(row.symbol)
                color: row.current ? ThemeManager.accent : ThemeManager.secondaryLabel
            }
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: Fonts.body
            color: row.current ? ThemeManager.ink : ThemeManager.secondaryLabel
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
