import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import Norvane.Theme

// A pop-up menu of choices at its natural size: options [{ value, label }]; choosing one
// reports chosen(value). The menu is built on the first press.
Button {
    id: picker

    property var options: []
    property var selection
    property string accessibleLabel

    signal chosen(var value)

    readonly property string currentLabel: {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === selection)
                return options[i].label
        }
        return ""
    }

    leftPadding: 10
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    Accessible.name: accessibleLabel

    onClicked: {
        menu.active = true
        menu.item.popup(picker, 0, picker.height)
    }

    contentItem: Row {
        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: picker.currentLabel
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.ink
        }
        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 10
            height: 10
            name: Icons.name("chevron.up.chevron.down")
            color: ThemeManager.secondaryLabel
        }
    }

    background: Rectangle {
        radius: 6
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.15)
        opacity: picker.down ? 0.7 : 1
    }

    Loader {
        id: menu
        active: false
        sourceComponent: ThemedMenu {
            id: choices
            objectName: picker.objectName + "Menu"

            Instantiator {
                model: picker.options
                delegate: ChoiceMenuItem {
                    required property var modelData
                    objectName: "choice_" + modelData.value
                    text: modelData.label
                    chosen: modelData.value === picker.selection
                    onTriggered: picker.chosen(modelData.value)
                }
                onObjectAdded: (index, object) => choices.insertItem(index, object)
                onObjectRemoved: (index, object) => choices.removeItem(object)
            }
        }
    }
}
