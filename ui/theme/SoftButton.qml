import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// The soft button: prominent (white on the accent), danger (red) or plain (ink).
T.Button {
    id: control

    property bool prominent: false
    property bool danger: false

    SoftButtonStyle {
        id: style
        prominent: control.prominent
        danger: control.danger
    }

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    spacing: 5
    font.pixelSize: Fonts.callout
    font.weight: Font.Medium
    icon.width: 14
    icon.height: 14
    icon.color: style.foreground
    opacity: control.down ? 0.65 : (control.enabled ? 1 : 0.45)

    contentItem: IconLabel {
        spacing: control.spacing
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: style.foreground
    }

    background: Rectangle {
        radius: 8
        color: style.fill
        border.width: 1
        border.color: style.border
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {}
}
