import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Window

// The rename sheet of a meeting or a project, shown while the window has a rename target.
Dialog {
    id: dialog

    property ContentViewModel view
    property SidebarModel sidebar
    readonly property bool wanted: view !== null && view.renameTarget.id.length > 0

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 360
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: qsTr("Rinomina")

    onWantedChanged: wanted ? open() : close()
    onOpened: field.forceActiveFocus()
    onClosed: if (wanted) view.closeRename()

    contentItem: TextField {
        id: field
        objectName: "renameField"
        placeholderText: qsTr("Nuovo nome")
        text: dialog.view ? dialog.view.renameText : ""
        onTextEdited: dialog.view.renameText = text
        // Return saves even while "Salva" is disabled; a blank name then does nothing.
        onAccepted: dialog.sidebar.saveRename()
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 12

        SoftButton {
            objectName: "saveRename"
            prominent: true
            text: qsTr("Salva")
            enabled: dialog.view !== null && dialog.sidebar.canSaveRename(dialog.view.renameText)
            onClicked: dialog.sidebar.saveRename()
        }
        SoftButton {
            text: qsTr("Annulla")
            onClicked: dialog.close()
        }
    }
}
