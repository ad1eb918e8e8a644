import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// "Chiudi l'incontro": the three follow-ups of a meeting, each one AI request over the note
// and the transcript this tab shows.
Rectangle {
    id: card

    required property MeetingDetailViewModel model
    property string notes
    property string transcript

    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.06)
    border.width: 1
    border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.18)

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        Row {
            spacing: 8
            IconImage {
                name: Icons.name("checkmark.seal")
                sourceSize: Qt.size(15, 15)
                color: ThemeManager.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: qsTr("Chiudi l'incontro")
                font.pixelSize: Fonts.headline
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
        }
        Text {
            width: parent.width
            text: qsTr("Trasforma questa nota in qualcosa di operativo: una email, un aiuto a decidere o un controllo di cosa manca.")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }
        Flow {
            width: parent.width
            spacing: 10
            SoftButton {
                objectName: "followUpCancel"
                visible: card.model.ai.followupBusy >= 0
                text: qsTr("Annulla")
                onClicked: card.model.ai.cancelFollowUp()
            }
            Repeater {
                model: card.model.ai.followUpKinds
                delegate: SoftButton {
                    id: kindButton
                    required property var modelData
                    readonly property bool running: card.model.ai.followupBusy === modelData.kind
                    objectName: "followUpButton" + modelData.kind
                    text: modelData.label
                    icon.name: running ? "" : Icons.name(modelData.symbol)
                    enabled: card.model.ai.followupBusy < 0
                    leftPadding: running ? 34 : 12
                    onClicked: card.model.ai.runFollowUp(modelData.kind, card.notes, card.transcript)
                    Loader {
                        active: kindButton.running
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: BusyIndicator {
                            width: 18
                            height: 18
                            running: true
                        }
                    }
                }
            }
        }
        AIFailureLine {
            objectName: "followUpError"
            width: parent.width
            text: card.model.ai.followupError
            remedy: card.model.ai.followupErrorRemedy
            onRetry: card.model.ai.retryFollowUp()
        }
    }
}
