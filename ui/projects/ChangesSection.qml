import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Notes
import Norvane.Projects

// What changed between the project's last two meetings, asked of the AI: the invitation, then
// the answer rendered as a note, with "Copia" and "Rigenera".
Column {
    id: section

    required property FolderSummaryViewModel model

    spacing: 10

    SectionHeading {
        text: qsTr("Cosa è cambiato")
        symbol: "arrow.left.arrow.right"
    }

    Rectangle {
        width: section.width
        implicitHeight: body.implicitHeight + 28
        radius: 12
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)

        Column {
            id: body
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 12

            MarkdownNotes {
                objectName: "changesAnswer"
                visible: section.model.hasChanges
                width: parent.width
                text: section.model.changes
                selectable: true
            }
            Row {
                visible: section.model.hasChanges
                spacing: 8

                SoftButton {
                    objectName: "copyChanges"
                    icon.name: Icons.name(section.model.changesCopied ? "checkmark" : "doc.on.doc")
                    text: section.model.changesCopied ? qsTr("Copiato!") : qsTr("Copia")
                    onClicked: section.model.copyChanges()
                }
                SoftButton {
                    objectName: "regenerateChanges"
                    enabled: !section.model.changesLoading
                    icon.name: Icons.name("arrow.clockwise")
                    text: qsTr("Rigenera")
                    onClicked: section.model.runChanges()
                }
                BusyIndicator {
                    visible: section.model.changesLoading
                    running: visible
                    width: 16
                    height: 16
                }
                SoftButton {
                    objectName: "cancelChangesAgain"
                    visible: section.model.changesLoading
                    text: qsTr("Annulla")
                    onClicked: section.model.cancelChanges()
                }
            }

            Text {
                visible: !section.model.hasChanges
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
                text: qsTr("Confronta gli ultimi due incontri di questo progetto («%1» → «%2») per vedere cosa è cambiato dall'ultima volta.")
                      .arg(section.model.previousTitle).arg(section.model.latestTitle)
            }
            Row {
                visible: !section.model.hasChanges
                spacing: 8

                Button {
                    id: ask
                    objectName: "runChanges"
                    enabled: !section.model.changesLoading && section.model.hasKey
                    icon.name: Icons.name("sparkles")
                    icon.color: "white"
                    text: qsTr("Cosa è cambiato dall'ultima riunione")
                    font.pixelSize: Fonts.callout
                    palette.buttonText: "white"
                    onClicked: section.model.runChanges()
                    background: Rectangle {
                        radius: 7
                        color: section.model.tint
                        opacity: ask.enabled ? (ask.down ? 0.8 : 1) : 0.45
                    }
                }
                BusyIndicator {
                    visible: section.model.changesLoading
                    running: visible
                    width: 16
                    height: 16
                }
                SoftButton {
                    objectName: "cancelChanges"
                    visible: section.model.changesLoading
                    text: qsTr("Annulla")
                    onClicked: section.model.cancelChanges()
                }
            }
            AIKeyNeeded {
                visible: !section.model.hasChanges && !section.model.hasKey
                width: parent.width
                text: qsTr("Aggiungi la chiave AI dalle Impostazioni per usare questa funzione.")
            }
            AIFailureLine {
                objectName: "changesError"
                width: parent.width
                text: section.model.changesError
                remedy: section.model.changesErrorRemedy
                onRetry: section.model.runChanges()
            }
        }
    }
}
