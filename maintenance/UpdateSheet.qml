import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Maintenance

// The update sheet over the main window: shown while the updater's phase calls for it; closed
// any other way than by its buttons, it tells the updater so.
Popup {
    id: sheet

    objectName: "updateSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    visible: Updater.sheetWanted
    onClosed: if (Updater.sheetWanted) Updater.dismissSheet()

    background: Rectangle {
        radius: 12
        color: ThemeManager.background
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.1)
    }

    UpdateProgressView {}
}
