import QtQuick
import QtQuick.Templates as T
import Norvane.Theme

// A row with a title, an optional note and a switch at the top of its trailing edge. A press
// anywhere on the row flips the switch; toggled(on) follows every change made here.
T.AbstractButton {
    id: row

    property string title
    property string note
    property bool isOn: false
    property color tint: ThemeManager.accent

    signal toggled(bool on)

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight) + 22
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checked: isOn
    focusPolicy: Qt.StrongFocus

    function flip() {
        isOn = !isOn
        toggled(isOn)
    }

    onClicked: flip()

    contentItem: Item {}

    SettingsRowText {
        id: texts
        x: 14
        y: 11
        width: row.width - 28 - toggle.width - 44
        title: row.title
        note: row.note
    }

    SettingsSwitch {
        id: toggle
        x: row.width - 14 - width
        y: 11
        checked: row.isOn
        tint: row.tint
        onToggled: row.flip()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
