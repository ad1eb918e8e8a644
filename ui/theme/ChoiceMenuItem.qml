import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import Norvane.Theme

// An item of a menu of choices: the chosen one carries the mark, the others keep its room
// empty, so that every text lines up. An icon drawn with a clear colour is drawn in its own
// colours, never hidden: the mark is an item shown for the chosen one alone.
ThemedMenuItem {
    id: item

    property bool chosen: false

    readonly property int markSize: 14

    indicator: IconImage {
        objectName: "choiceMark"
        x: item.mirrored ? item.width - width - item.rightPadding : item.leftPadding
        y: item.topPadding + (item.availableHeight - height) / 2
        width: item.markSize
        height: item.markSize
        visible: item.chosen
        name: Icons.name("checkmark")
        color: item.palette.windowText
    }

    contentItem: IconLabel {
        leftPadding: item.mirrored ? 0 : item.markSize + item.spacing
        rightPadding: item.mirrored ? item.markSize + item.spacing : 0
        spacing: item.spacing
        mirrored: item.mirrored
        display: item.display
        alignment: Qt.AlignLeft
        icon: item.icon
        text: item.text
        font: item.font
        color: item.palette.windowText
    }
}
