import QtQuick
import Norvane.Theme
import Norvane.Window

// The page of a section whose own view is still to come: its title and how many items it holds.
Item {
    id: page

    property ContentViewModel view
}
