import QtQuick
import Norvane.Theme

// A theme icon in a colour, as IconImage shows one, but drawn once per size and colour for
// every item that shows it: what rows of long lists use.
Image {
    // The icon's name in the theme (Icons.name("…")); empty: nothing.
    property string name
    // The tint; transparent: the icon's own colours.
    property color color: "transparent"

    sourceSize.width: width
    sourceSize.height: height
    fillMode: Image.PreserveAspectFit
    source: name.length > 0 ? Icons.image(name, color) : ""
}
