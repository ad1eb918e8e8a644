import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Window

// The top of the sidebar: the name, the record and new-note buttons, the live pill while a
// session runs, the search field and the row of two small actions.
Column {
    id: block

    property ContentViewModel view
    property SidebarHeaderModel header
    property SidebarModel list

    padding: 16
    spacing: 14

    readonly property real inner: width - leftPadding - rightPadding

    Text {
        width: block.inner
        horizontalAlignment: Text.AlignHCenter
        text: "Norvane"
        textFormat: Text.PlainText
        font.family: "Noto Serif"
        font.pixelSize: Fonts.title2
        font.bold: true
        color: ThemeManager.ink
    }

    SoftButton {
        objectName: "recordButton"
        width: block.inner
        height: 34
        prominent: !block.header.recording
        danger: block.header.recording
        text: block.header.recordLabel
        icon.name: Icons.name(block.header.recordSymbol)
        enabled: block.header.recordEnabled
        onClicked: block.header.toggleRecording()
    }

    SoftButton {
        objectName: "newNoteButton"
        width: block.inner
        height: 34
        text: qsTr("Nuova nota")
        icon.name: Icons.name("square.and.pencil")
        icon.color: ThemeManager.accent
        enabled: block.header.newNoteEnabled
        onClicked: block.header.newNote()

        QuickHelp {
            text: qsTr("Una nota da preparare prima della riunione, anche se non è in calendario")
            below: true
            wide: true
        }
    }

    LiveStatusPill {
        objectName: "livePill"
        width: block.inner
        visible: block.header.pillVisible
        header: block.header
    }

    SidebarSearchField {
        width: block.inner
        view: block.view
    }

    Item {
        width: block.inner
        height: newProject.implicitHeight

        SidebarTextButton {
            id: newProject
            objectName: "newProjectButton"
            anchors.left: parent.left
            text: qsTr("Nuovo progetto")
            symbol: "folder.badge.plus"
            tint: ThemeManager.accent
            onClicked: block.header.newProject()
        }

        SidebarTextButton {
            objectName: "selectButton"
            anchors.right: parent.right
            visible: !block.view.selecting && block.list.hasMeetings
            text: qsTr("Seleziona")
            symbol: "checkmark.circle"
            tint: ThemeManager.secondaryLabel
            onClicked: block.header.startSelecting()
        }
    }
}
