import QtQuick
import Norvane.Theme
import Norvane.Settings

// One section in the sidebar; the whole rounded rectangle is its hit area. Plain items rather
// than a control: ten of them are made with the window's first frame.
Item {
    id: row

    property string section
    property string title
    property string symbol
    property bool current: false

    signal clicked()

    objectName: "settingsRow_" + section
    implicitHeight: content.implicitHeight + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checked: current
    Accessible.onPressAction: row.clicked()
    Keys.onSpacePressed: row.clicked()

    Rectangle {
        anchors.fill: parent
        visible: row.current
        radius: 8
        color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.14)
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

            CachedIcon {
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

    TapHandler {
        onTapped: {
            row.forceActiveFocus(Qt.MouseFocusReason)
            row.clicked()
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
