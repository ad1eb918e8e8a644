import QtQuick
import QtQuick.Controls
import Norvane.Theme

// A borderless button with a symbol and the current choice; its menu ticks the current item
// and reports the index chosen.
ToolButton {
    id: button

    property string symbol: ""
    property var items: []
    property int current: -1
    property string help: ""

    signal chosen(int index)

    icon.name: symbol.length > 0 ? Icons.name(symbol) : ""
    font.pixelSize: Fonts.callout
    icon.width: 14
    icon.height: 14
    onClicked: {
        menu.active = true
        menu.item.popup(button, 0, button.height)
    }

    // Built on the first click, then kept.
    Loader {
        id: menu
        active: false
        sourceComponent: ThemedMenu {
            id: choices
            Instantiator {
                model: button.items
                delegate: ChoiceMenuItem {
                    required property int index
                    required property string modelData
                    text: modelData
                    chosen: index === button.current
                    onTriggered: button.chosen(index)
                }
                onObjectAdded: (index, object) => choices.insertItem(index, object)
                onObjectRemoved: (index, object) => choices.removeItem(object)
            }
        }
    }

    QuickHelp {
        text: button.help
    }

    FocusRing {}
}
