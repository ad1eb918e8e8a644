import QtQuick
import Norvane.Theme
import Norvane.Settings

// The calendars subscribed to by address: each with its removal, and the field that adds one.
Column {
    id: block

    required property CalendarSectionModel model

    spacing: 10

    SettingsGroupTitle {
        topPadding: 10
        text: qsTr("Calendari in abbonamento")
    }
    Repeater {
        model: block.model.subscriptions
        delegate: Item {
            id: entry
            required property string modelData
            width: block.width
            height: Math.max(address.implicitHeight, remove.implicitHeight)

            Text {
                id: address
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - remove.width - 10
                text: entry.modelData
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: Fonts.callout
                color: ThemeManager.ink
            }
            SoftButton {
                id: remove
                objectName: "removeSubscription"
                anchors.right: parent.right
                danger: true
                text: qsTr("Rimuovi")
                onClicked: block.model.removeSubscription(entry.modelData)
            }
        }
    }
    SettingsTextField {
        id: field
        objectName: "subscriptionField"
        width: block.width
        placeholderText: qsTr("Indirizzo del calendario (https://… o webcal://…)")
        value: ""
        onEdited: text => typed = text
        property string typed: ""
    }
    Row {
        spacing: 8
        SoftButton {
            objectName: "addSubscription"
            text: qsTr("Aggiungi calendario")
            enabled: field.typed.trim().length > 0
            onClicked: {
                if (block.model.addSubscription(field.typed)) {
                    field.typed = ""
                    field.clear()
                }
            }
        }
        SoftButton {
            objectName: "openCalendarsFolderAlways"
            text: qsTr("Apri la cartella dei calendari")
            onClicked: block.model.openCalendarSettings()
        }
    }
    SettingsNote {
        objectName: "subscriptionError"
        visible: text.length > 0
        text: block.model.subscriptionError
    }
}
