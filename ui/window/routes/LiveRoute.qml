import QtQuick
import Norvane.Window

// The live recording's pane as the window routes to it, made from its address when first shown.
LiveRecordingPane {
    required property ContentViewModel windowView

    objectName: "livePage"
    view: windowView
}
