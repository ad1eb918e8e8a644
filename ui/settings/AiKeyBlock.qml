import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Settings

// The key of the selected provider: whether one is stored, the masked field, save and remove,
// and the link to the provider's page for keys.
Column {
    id: block

    required property AISectionModel model
    readonly property color green: ThemeManager.dark ? "#30D158" : "#34C759"

    spacing: 8
    padding: 14
    topPadding: 20

    Row {
        objectName: "aiKeyConfigured"
        visible: block.model.hasKey
        spacing: 6

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: Icons.name("checkmark.seal.fill")
            color: block.green
        }
        Text {
            text: block.model.configuredText
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: block.green
        }
    }

    SettingsTextField {
        objectName: "aiKeyField"
        width: block.width - block.leftPadding - block.rightPadding
        echoMode: TextInput.Password
        enabled: block.model.providerChosen
        placeholderText: block.model.keyPlaceholder
        value: block.model.keyInput
        onEdited: text => block.model.keyInput = text
        // Return saves nothing: only the button does.
        Keys.onReturnPressed: event => event.accepted = true
        Keys.onEnterPressed: event => event.accepted = true
    }

    Item {
        width: block.width - block.leftPadding - block.rightPadding
        height: buttons.implicitHeight

        Row {
            id: buttons
            spacing: 8

            SoftButton {
                objectName: "aiSaveKey"
                prominent: true
                text: qsTr("Salva chiave")
                enabled: block.model.canSaveKey
                onClicked: block.model.saveKey()
            }
            SoftButton {
                objectName: "aiRemoveKey"
                visible: block.model.hasKey
                danger: true
                text: qsTr("Rimuovi")
                onClicked: block.model.removeKey()
            }
        }
        Text {
            objectName: "aiKeyLink"
            visible: block.model.providerChosen
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Ottieni la chiave →")
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.accent
            Accessible.role: Accessible.Link
            Accessible.name: text

            TapHandler {
                onTapped: block.model.openKeyPage()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    SettingsNote {
        width: block.width - block.leftPadding - block.rightPadding
        text: block.model.keyNote
    }
}
