import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Norvane.Theme

// A pop-up menu picker: the current entry on a bordered button, its menu ticking the current
// one. `chosen(index)` reports a pick; the owner writes it to its model. Its items are named
// after the picker ("<name>Item<index>") so that tests can press them.
T.Button {
    id: picker

    property var items: []
    property int current: -1
    property string label: ""

    signal chosen(int index)

    implicitWidth: 200
    implicitHeight: Math.max(26, contentItem.implicitHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    font.pixelSize: Fonts.callout
    Accessible.name: label
    opacity: enabled ? 1 : 0.45

    onClicked: menu.popup(picker, 0, picker.height)

    contentItem: Item {
        implicitHeight: Math.max(title.implicitHeight, 14)
        Text {
            id: title
            anchors.left: parent.left
            anchors.right: chevron.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: picker.current >= 0 && picker.current < picker.items.length ? picker.items[picker.current] : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: picker.font
            color: ThemeManager.ink
        }
        IconImage {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: Icons.name("chevron.up.chevron.down")
            color: ThemeManager.secondaryLabel
        }
    }

    background: Rectangle {
        radius: 6
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, picker.hovered ? 0.22 : 0.14)
    }

    ThemedMenu {
        id: menu
        width: Math.max(picker.width, implicitWidth)

        Instantiator {
            model: picker.items
            delegate: MenuItem {
                required property int index
                required property string modelData
                objectName: picker.objectName + "Item" + index
                text: modelData
                font.pixelSize: Fonts.callout
                icon.name: index === picker.current ? Icons.name("checkmark") : ""
                onTriggered: picker.chosen(index)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
