import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Maintenance

// The problem report as a sheet: open while `wanted`; `dismissed` however it closes.
Popup {
    id: popup

    property bool wanted: false
    signal dismissed()

    objectName: "reportProblemSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    visible: wanted
    onClosed: popup.dismissed()

    background: Rectangle {
        radius: 12
        color: ThemeManager.background
    }

    contentItem: Loader {
        active: popup.visible
        sourceComponent: ReportProblemView {
            onCloseRequested: popup.close()
        }
    }
}
