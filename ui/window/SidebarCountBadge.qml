import QtQuick
import Norvane.Theme

// A count on a faint capsule; absent below 1.
Rectangle {
    property int count: 0

    visible: count >= 1
    implicitWidth: visible ? label.implicitWidth + 12 : 0
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

    Text {
        id: label
        anchors.centerIn: parent
        text: String(parent.count)
        textFormat: Text.PlainText
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
    }
}
