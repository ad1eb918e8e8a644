import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Notes
import Norvane.Projects

// The project's AI synthesis: the stored text (with a note when the project moved on since),
// its refresh, the invitation to write the first one, and why the last attempt failed.
Rectangle {
    id: card

    required property FolderSummaryViewModel model

    visible: model.meetingCount > 0 || model.hasSynthesis
    implicitHeight: visible ? column.implicitHeight + 32 : 0
    radius: 14
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.05)
    border.width: 1
    border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.15)

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, refresh.implicitHeight)

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                IconImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: Icons.name("sparkles")
                    sourceSize: Qt.size(10, 10)
                    color: ThemeManager.accent
                }
                Text {
                    id: title
                    textFormat: Text.PlainText
                    font.pixelSize: Fonts.subheadline
                    font.weight: Font.DemiBold
                    color: ThemeManager.ink
                    text: qsTr("Sintesi del progetto")
                }
            }
            BusyIndicator {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: card.model.generating
                running: visible
                width: 16
                height: 16
            }
            ToolButton {
                id: refresh
                objectName: "synthesisRefresh"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !card.model.generating && card.model.hasSynthesis
                enabled: card.model.hasKey
                flat: true
                icon.name: Icons.name("arrow.clockwise")
                icon.color: ThemeManager.accent
                icon.width: 10
                icon.height: 10
                font.pixelSize: Fonts.caption
                palette.buttonText: ThemeManager.accent
                text: card.model.synthesisStale ? qsTr("Aggiorna") : qsTr("Rigenera")
                onClicked: card.model.generateSynthesis()
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        // The synthesis is the AI's Markdown, drawn as the changes below are.
        MarkdownNotes {
            objectName: "synthesisText"
            visible: card.model.hasSynthesis
            width: parent.width
            text: card.model.hasSynthesis ? card.model.synthesis : ""
            selectable: true
        }
        Text {
            objectName: "synthesisStaleNote"
            visible: card.model.hasSynthesis && card.model.synthesisStale
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Fonts.caption
            color: ThemeManager.secondaryLabel
            text: qsTr("Ci sono novità dall'ultima sintesi — premi «Aggiorna».")
        }
        Text {
            visible: !card.model.hasSynthesis && card.model.generating
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            text: qsTr("Sto leggendo gli incontri del progetto…")
        }
        SoftButton {
            objectName: "cancelSynthesis"
            visible: card.model.generating
            text: qsTr("Annulla")
            onClicked: card.model.cancelSynthesis()
        }
        Text {
            visible: !card.model.hasSynthesis && !card.model.generating
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
            text: qsTr("Una panoramica in prosa di dove siamo con questo progetto, generata dai suoi incontri.")
        }
        SoftButton {
            objectName: "generateSynthesis"
            visible: !card.model.hasSynthesis && !card.model.generating
            enabled: card.model.hasKey
            icon.name: Icons.name("sparkles")
            text: qsTr("Genera sintesi")
            onClicked: card.model.generateSynthesis()
        }
        AIKeyNeeded {
            visible: !card.model.hasSynthesis && !card.model.generating && !card.model.hasKey
            width: parent.width
            text: qsTr("Aggiungi la chiave AI dalle Impostazioni per usare questa funzione.")
        }
        AIFailureLine {
            objectName: "synthesisError"
            width: parent.width
            text: card.model.synthError
            remedy: card.model.synthErrorRemedy
            onRetry: card.model.generateSynthesis()
        }
    }
}
