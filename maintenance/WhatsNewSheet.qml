import QtQuick
import QtQuick.Window
import Norvane.Theme
import Norvane.Maintenance

// The what's-new sheet as a modal window over the main window (it is larger than the main
// window may be). "Continua" records the running version; any other close does not.
Window {
    id: sheet

    property bool shown
    signal finished

    objectName: "whatsNewSheet"
    title: qsTr("Cosa c'è di nuovo")
    width: 480
    height: 540
    minimumWidth: 480
    minimumHeight: 540
    maximumWidth: 480
    maximumHeight: 540
    modality: Qt.WindowModal
    flags: Qt.Dialog
    color: ThemeManager.background
    visible: shown
    onClosing: sheet.finished()

    WhatsNewView {
        anchors.fill: parent
        onClose: {
            WhatsNew.markSeen()
            sheet.finished()
        }
    }
}
