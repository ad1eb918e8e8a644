import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Norvane.Theme

// The question before a settings backup: with the AI keys, without them, or not at all.
// chosen(withKeys) for the first two; dismissed() however it closes.
Dialog {
    id: question

    property bool wanted: false

    signal chosen(bool withKeys)
    signal dismissed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: qsTr("Includere anche le chiavi AI nel file?")

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: dismissed()

    header: Text {
        topPadding: 16
        leftPadding: 16
        rightPadding: 16
        text: question.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.body
        font.weight: Font.DemiBold
        color: ThemeManager.ink
    }

    contentItem: Text {
        text: qsTr("Se includi le chiavi, il file le conterrà in chiaro: tienilo al sicuro. Senza chiavi, dovrai reinserirle sul nuovo computer.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }

    footer: Column {
        spacing: 8
        padding: 12

        Repeater {
            model: [
                { "name": "WithKeys", "label": qsTr("Includi le chiavi AI"), "keys": true, "prominent": true },
                { "name": "WithoutKeys", "label": qsTr("Senza chiavi AI"), "keys": false, "prominent": false },
            ]
            delegate: SoftButton {
                required property var modelData
                objectName: question.objectName + modelData.name
                width: question.width - 24
                prominent: modelData.prominent
                text: modelData.label
                onClicked: {
                    question.close()
                    question.chosen(modelData.keys)
                }
            }
        }
        SoftButton {
            objectName: question.objectName + "Cancel"
            width: question.width - 24
            text: qsTr("Annulla")
            onClicked: question.close()
        }
    }
}
