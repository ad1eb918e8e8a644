import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Maintenance

// The migrate-folder sheet as a popup: open while `wanted`; it cannot be closed while a run is
// busy. `dismissed` however it closes.
Popup {
    id: popup

    property bool wanted: false
    property var plan
    signal dismissed()

    objectName: "migrateFolderPopup"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: (content.item && content.item.model.busy) ? Popup.NoAutoClose : Popup.CloseOnEscape
    visible: wanted
    onClosed: popup.dismissed()

    background: Rectangle {
        radius: 12
        color: ThemeManager.background
    }

    contentItem: Loader {
        id: content
        active: popup.visible
        sourceComponent: MigrateFolderSheet {
            plan: popup.plan
            onCloseRequested: popup.close()
        }
    }
}
