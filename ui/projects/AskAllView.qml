import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Projects

// "Chiedi a Norvane": a chat over all meetings, the window's conversation shown and asked.
Item {
    id: page

    property alias model: turns.model
    property alias store: turns.store
    readonly property AskAllPageModel pageModel: turns

    signal openMeetingRequested(string meetingID)

    AskAllPageModel {
        id: turns
        onOpenRequested: id => page.openMeetingRequested(id)
    }

    Component.onCompleted: turns.appeared()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            PageTitle {
                Layout.fillWidth: true
                text: qsTr("Chiedi a Norvane")
            }
            SoftButton {
                objectName: "askClear"
                visible: turns.count > 0
                text: qsTr("Pulisci")
                onClicked: turns.clear()
            }
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Fai una domanda e l'AI risponde pescando da tutte le tue note (e dai prossimi impegni del calendario), non da un solo incontro. Cita gli incontri da cui viene la risposta.")
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 16
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.08)
            clip: true

            AskConversation {
                objectName: "askConversation"
                anchors.fill: parent
                anchors.margins: 1
                turns: turns
            }
        }

        // The failure beside the field, in view whatever the conversation's length.
        AIFailureLine {
            objectName: "askError"
            Layout.fillWidth: true
            text: page.model ? page.model.error : ""
            remedy: page.model ? page.model.errorRemedy : 0
            onRetry: turns.retry()
        }

        AskInputBar {
            objectName: "askBar"
            Layout.fillWidth: true
            placeholder: qsTr("Scrivi una domanda…")
            enabled: turns.canAsk
            busy: page.model ? page.model.asking : false
            cancellable: true
            text: page.model ? page.model.question : ""
            onEdited: text => { if (page.model) page.model.question = text }
            onCancel: turns.cancel()
            onSend: turns.send()
        }
    }
}
