import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The meeting's attached files as chips: a click opens one, its menu shows it in the folder
// or removes it; "+" attaches more. Files sync leaves on this computer carry a mark.
RowLayout {
    id: bar

    required property AttachmentsTab model

    spacing: 8

    IconImage {
        name: Icons.name("paperclip")
        sourceSize: Qt.size(Fonts.caption, Fonts.caption)
        color: ThemeManager.secondaryLabel
    }
    Flickable {
        Layout.fillWidth: true
        Layout.preferredHeight: chips.implicitHeight
        contentWidth: chips.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chips
            spacing: 6
            Repeater {
                model: bar.model.chips
                delegate: SoftButton {
                    id: chip
                    required property var modelData
                    objectName: "attachmentChip"
                    text: chip.modelData.name
                    icon.name: Icons.name(chip.modelData.icon)
                    rightPadding: chip.modelData.staysHere ? 26 : 12
                    onClicked: bar.model.open(chip.modelData.path)
                    IconImage {
                        objectName: "staysHereMark"
                        visible: chip.modelData.staysHere
                        anchors.right: parent.right
                        anchors.rightMargin: 9
                        anchors.verticalCenter: parent.verticalCenter
                        name: Icons.name("icloud.slash")
                        sourceSize: Qt.size(Fonts.caption, Fonts.caption)
                        color: "#ff9500"
                    }
                    QuickHelp {
                        text: chip.modelData.staysHere
                              ? qsTr("Troppo grande per il server di sincronizzazione: questo file resta solo su questo computer.")
                              : ""
                    }
                    function openMenu() { menu.popup() }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: chip.openMenu()
                    }
                    ThemedMenu {
                        id: menu
                        ThemedMenuItem {
                            objectName: "revealAttachmentItem"
                            text: qsTr("Mostra nella cartella")
                            onTriggered: bar.model.reveal(chip.modelData.path)
                        }
                        ThemedMenuItem {
                            objectName: "removeAttachmentItem"
                            text: qsTr("Rimuovi")
                            onTriggered: bar.model.remove(chip.modelData.path)
                        }
                    }
                }
            }
        }
    }
    SoftButton {
        objectName: "addAttachmentsButton"
        icon.name: Icons.name("plus")
        // Held while the files chosen last are still being copied.
        enabled: !bar.model.attaching
        Accessible.name: qsTr("Allega altri file")
        onClicked: bar.model.request()
        QuickHelp { text: qsTr("Allega altri file") }
    }
}
