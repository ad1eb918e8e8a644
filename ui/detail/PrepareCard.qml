import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The preparation card of a prepared note with empty personal notes: what the meeting should
// be about, then the brief or a ready question.
Rectangle {
    id: card

    required property MeetingDetailViewModel model

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.06)
    border.width: 1
    border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.18)

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        RowLayout {
            spacing: 8
            IconImage {
                name: Icons.name("sparkles")
                sourceSize: Qt.size(15, 15)
                color: ThemeManager.accent
            }
            Text {
                text: qsTr("Di cosa parlerai?")
                font.pixelSize: Fonts.headline
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Scrivilo con parole tue. Preparo il brief su questo, usando quello che so già: riunioni precedenti, progetto, allegati. Quello che scrivi resta nelle tue note.")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        Rectangle {
            Layout.fillWidth: true
            // One to four lines, then the field scrolls.
            implicitHeight: Math.min(intent.implicitHeight, 4 * metrics.lineSpacing + 20)
            radius: 10
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
            clip: true

            ScrollView {
                anchors.fill: parent
                TextArea {
                    id: intent
                    objectName: "intentField"
                    text: card.model.intentDraft
                    onTextChanged: if (card.model.intentDraft !== text) card.model.intentDraft = text
                    placeholderText: qsTr("Es. rinnovo del contratto, tempi di consegna, chi segue il progetto…")
                    placeholderTextColor: ThemeManager.secondaryLabel
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    padding: 10
                    font.pixelSize: Math.round(14 * ThemeManager.textScale)
                    color: ThemeManager.ink
                    background: null
                    // Return prepares; Shift-Return breaks the line.
                    Keys.onReturnPressed: event => {
                        if (event.modifiers & Qt.ShiftModifier) {
                            event.accepted = false
                            return
                        }
                        card.model.prepare()
                    }
                    Keys.onEnterPressed: card.model.prepare()
                }
            }
            FontMetrics {
                id: metrics
                font: intent.font
            }
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            SoftButton {
                objectName: "prepareButton"
                text: qsTr("Prepara")
                icon.name: Icons.name("sparkles")
                prominent: true
                enabled: card.model.apiKeyConfigured
                onClicked: card.model.prepare()
                QuickHelp {
                    text: qsTr("Genera il brief da tutto quello che sappiamo di questo incontro")
                    wide: true
                }
            }
            Repeater {
                model: card.model.preparationPrompts
                delegate: SoftButton {
                    required property string modelData
                    objectName: "readyQuestion"
                    text: modelData
                    enabled: card.model.apiKeyConfigured
                    onClicked: card.model.askFromPreparation(modelData)
                }
            }
        }
        AIKeyNeeded {
            objectName: "prepareNoKey"
            Layout.fillWidth: true
            visible: !card.model.apiKeyConfigured
            text: qsTr("Aggiungi la chiave API (⚙️) per preparare l'incontro con l'AI.")
        }
    }
}
