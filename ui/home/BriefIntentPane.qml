import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Home

// What the user wants to talk about, before the brief is prepared.
ColumnLayout {
    id: pane

    required property BriefViewModel model

    spacing: 14

    Text {
        text: qsTr("Di cosa parlerai?")
        font.pixelSize: Fonts.title3
        font.weight: Font.DemiBold
        color: ThemeManager.ink
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("Scrivilo con parole tue: il brief sarà costruito su questo. Quello che scrivi resta nelle tue note e finisce anche nel riepilogo AI dopo la riunione.")
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(120, editor.implicitHeight + 16)
        radius: 12
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

        ScrollView {
            anchors.fill: parent
            anchors.margins: 8

            TextArea {
                id: editor
                objectName: "briefIntent"
                text: pane.model.intent
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14 * ThemeManager.textScale
                color: ThemeManager.ink
                background: null
                padding: 0
                focus: true
                onTextChanged: if (pane.model.intent !== text) pane.model.intent = text
                Keys.onPressed: event => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & Qt.ControlModifier)) {
                        pane.model.prepare()
                        event.accepted = true
                    }
                }
            }
        }
    }

    Text {
        objectName: "briefMaterial"
        Layout.fillWidth: true
        visible: pane.model.materialLine.length > 0
        text: pane.model.materialLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
    }

    RowLayout {
        Layout.fillWidth: true
        SoftButton {
            objectName: "briefPrepareWithout"
            text: qsTr("Prepara senza")
            onClicked: pane.model.prepareWithout()
        }
        Item { Layout.fillWidth: true }
        SoftButton {
            objectName: "briefPrepare"
            prominent: true
            text: qsTr("Prepara")
            icon.name: Icons.name("sparkles")
            enabled: pane.model.canPrepare
            onClicked: pane.model.prepare()
        }
    }

    Item { Layout.fillHeight: true }
}
