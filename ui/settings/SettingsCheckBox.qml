import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// A check box beside its title, in the headline font. It reports a press through toggled() and
// leaves its state to the caller's binding.
T.CheckBox {
    id: control

    implicitWidth: implicitIndicatorWidth + spacing + implicitContentWidth
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)
    spacing: 8
    padding: 0
    font.pixelSize: Fonts.headline
    font.weight: Font.DemiBold
    opacity: enabled ? 1 : 0.45
    Accessible.name: text

    checkable: false
    onClicked: control.toggled()

    indicator: Rectangle {
        y: (control.height - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: control.checked ? ThemeManager.accent : "transparent"
        border.width: control.checked ? 0 : 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.35)

        IconImage {
            anchors.centerIn: parent
            width: 11
            height: 11
            visible: control.checked
            name: Icons.name("checkmark")
            color: "white"
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: ThemeManager.ink
        verticalAlignment: Text.AlignVCenter
    }
}
