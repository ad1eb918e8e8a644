import QtQuick
import Norvane.Theme

// One status row of the sync page: the label, and the value in its tint at the trailing edge.
Item {
    property string label
    property string value
    property color tint: ThemeManager.secondaryLabel

    width: parent ? parent.width : 0
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    Text {
        id: labelText
        text: parent.label
        textFormat: Text.PlainText
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }
    Text {
        id: valueText
        objectName: "value"
        anchors.right: parent.right
        text: parent.value
        textFormat: Text.PlainText
        font.pixelSize: Fonts.callout
        font.weight: Font.Medium
        color: parent.tint
    }
}
