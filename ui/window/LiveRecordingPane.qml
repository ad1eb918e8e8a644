import QtQuick
import Norvane.Theme
import Norvane.Window

// The live recording pane; shown in place of the page of the meeting being recorded.
Item {
    id: pane

    property ContentViewModel view
}
