import QtQuick
import Norvane.Theme
import Norvane.Window

// The sidebar column's content; the sidebar's own component takes this place.
Item {
    id: sidebar

    property ContentViewModel view
}
