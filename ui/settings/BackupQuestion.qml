import QtQuick
import QtQuick.Controls.Basic
import Norvane.Theme

// The question before a settings backup: with the AI keys, without them, or not at all.
// chosen(withKeys) for the first two; dismissed() however it closes.
ThemedDialog {
    id: question

    property bool wanted: false

    signal chosen(bool withKeys)
    signal dismissed()

    width: 380
    title: qsTr("Includere anche le chiavi AI nel file?")

    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: dismissed()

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
