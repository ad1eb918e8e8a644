import QtQuick
import QtQuick.Controls
import Norvane.Theme
import Norvane.Maintenance

// The main window's feedback sheet: shown while the recorder asks, and the ask withdrawn
// however it closes. Closing without a button leaves the question unanswered.
Popup {
    id: popup

    // The recording controller whose askHowItsGoing drives the sheet.
    required property QtObject recorder

    objectName: "howsItGoingSheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    visible: recorder !== null && recorder.askHowItsGoing
    onClosed: if (recorder) recorder.askHowItsGoing = false

    background: Rectangle {
        radius: 12
        color: ThemeManager.background
    }

    contentItem: Loader {
        active: popup.visible
        sourceComponent: HowsItGoingView {
            onCloseRequested: popup.close()
        }
    }
}
