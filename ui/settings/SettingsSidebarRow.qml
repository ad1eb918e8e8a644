import QtQuick
import Norvane.Theme
import Norvane.Settings

// One section in the sidebar; the whole rounded rectangle is its hit area, drawn by the sidebar
// behind the current row. Few plain items rather than a control: the rows are made with the
// window's first frame.
Item {
    id: row

    property string section
    property string title
    property string symbol
    property bool current: false

    signal clicked()

    objectName: "settingsRow_" + section
    implicitHeight: Math.max(16, label.implicitHeight) + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checked: current
    Accessible.onPressAction: row.clicked()
    Keys.onSpacePressed: row.clicked()

    CachedIcon {
        // Centred in a 22-wide slot 10 from the row's edge.
        x: 13
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        name: Icons.name(row.symbol)
        color: row.current ? ThemeManager.accent : ThemeManager.secondaryLabel
    }

    Text {
        id: label
        x: 42
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        font.pixelSize: Fonts.body
        color: row.current ? ThemeManager.ink : ThemeManager.secondaryLabel
    }

    TapHandler {
        onTapped: {
            row.forceActiveFocus(Qt.MouseFocusReason)
            row.clicked()
        }
    }
}
