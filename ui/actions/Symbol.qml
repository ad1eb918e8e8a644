import QtQuick
import Norvane.Theme
import Norvane.Actions

// One symbol of the icon table, square, in a colour.
ThemeIcon {
    id: symbol

    property string symbolName
    property real size: 12

    width: size
    height: size
    name: symbolName.length > 0 ? Icons.name(symbolName) : ""
}
