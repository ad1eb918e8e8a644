import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme

// The due-date picker: a month view, a switch for a time of day, "Rimuovi" (only for a date
// already set) and "Fatto". It reports the choice through committed(date or null, hasTime)
// and never closes itself: the popover's owner does. Dismissing the popover commits nothing.
Column {
    id: picker

    property var initialDate: null
    property bool initialHasTime: false
    property color accent: ThemeManager.accent
    readonly property alias model: choice

    signal committed(var date, bool hasTime)

    padding: 14
    spacing: 12
    width: 288

    DuePickerModel {
        id: choice
        initialDate: picker.initialDate
        initialHasTime: picker.initialHasTime
        onCommitted: (date, hasTime) => picker.committed(date, hasTime)
    }

    DuePickerMonth {
        model: choice
        accent: picker.accent
    }

    Switch {
        id: withTime
        objectName: "withTime"
        checked: choice.withTime
        onToggled: choice.withTime = checked
        text: qsTr("Con orario (crea una notifica)")
        font.pixelSize: Fonts.callout
        palette.dark: picker.accent
        palette.windowText: ThemeManager.ink
    }

    Row {
        visible: choice.withTime
        spacing: 8
        palette.base: ThemeManager.card
        palette.text: ThemeManager.ink
        palette.button: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
        palette.buttonText: ThemeManager.ink

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Ora")
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        SpinBox {
            objectName: "hour"
            width: 104
            from: 0
            to: 23
            value: choice.hour
            editable: true
            onValueModified: choice.hour = value
            textFromValue: (value) => String(value).padStart(2, "0")
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: ":"
            font.pixelSize: Fonts.callout
            color: ThemeManager.ink
        }
        SpinBox {
            objectName: "minute"
            width: 104
            from: 0
            to: 59
            value: choice.minute
            editable: true
            onValueModified: choice.minute = value
            textFromValue: (value) => String(value).padStart(2, "0")
        }
    }

    RowLayout {
        width: picker.width - 2 * picker.padding

        SoftButton {
            objectName: "removeDue"
            visible: choice.hasInitialDate
            text: qsTr("Rimuovi")
            danger: true
            onClicked: choice.remove()
        }
        Item {
            Layout.fillWidth: true
        }
        SoftButton {
            objectName: "commitDue"
            text: qsTr("Fatto")
            prominent: true
            onClicked: choice.done()
        }
    }

    Text {
        width: picker.width - 2 * picker.padding
        text: choice.caption
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
        wrapMode: Text.Wrap
    }
}
