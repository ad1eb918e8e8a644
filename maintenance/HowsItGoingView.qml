import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Maintenance

// The feedback question after the third AI note: an answer sent through the user's mail client,
// or declined. Either way it is never asked again.
FocusScope {
    id: sheet

    readonly property HowsItGoingModel model: feedbackModel

    signal closeRequested()

    // Implicit, so that the sheet that loads the view takes its size.
    implicitWidth: 500
    implicitHeight: content.implicitHeight + 48

    HowsItGoingModel {
        id: feedbackModel
        onCloseRequested: sheet.closeRequested()
    }

    Component.onCompleted: answerField.forceActiveFocus()
    Keys.onEscapePressed: feedbackModel.decline()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: ThemeManager.background
    }

    ColumnLayout {
        id: content
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            IconImage {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: Icons.name("hand.wave")
                color: ThemeManager.accent
            }
            Text {
                text: qsTr("Come sta andando?")
                textFormat: Text.PlainText
                font.pixelSize: Fonts.title2
                font.bold: true
                color: ThemeManager.ink
            }
            Item {
                Layout.fillWidth: true
            }
            SheetCloseButton {
                objectName: "closeFeedbackButton"
                onClicked: feedbackModel.decline()
            }
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Ciao! Hai appena generato la tua terza nota. La tua opinione è davvero importante per aiutarci a migliorare Norvane.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.secondaryLabel
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Text {
                text: qsTr("Due domande, rispondi anche a una sola:")
                textFormat: Text.PlainText
                font.pixelSize: Fonts.callout
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("· La nota ti è stata utile? In che modo?\n· Cosa ti ha fatto imprecare?")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.secondaryLabel
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            radius: 10
            color: ThemeManager.card
            border.width: 1
            border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)

            ScrollView {
                anchors.fill: parent
                anchors.margins: 8

                TextArea {
                    id: answerField
                    objectName: "feedbackAnswer"
                    text: feedbackModel.answer
                    onTextChanged: feedbackModel.answer = text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Fonts.body
                    color: ThemeManager.ink
                    background: null
                    padding: 0
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: qsTr("Norvane non invia nulla automaticamente: si apre la tua email e il messaggio parte solo quando premi “Invia”. Nessuna nota e nessun contenuto vengono condivisi.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.4)
        }

        RowLayout {
            Layout.fillWidth: true

            SoftButton {
                objectName: "notNowButton"
                text: qsTr("Non ora")
                onClicked: feedbackModel.decline()
            }
            Item {
                Layout.fillWidth: true
            }
            SoftButton {
                objectName: "writeToUsButton"
                text: qsTr("Scrivi a Norvane")
                prominent: true
                onClicked: feedbackModel.send()
            }
        }
    }

    // Return is the default action outside the answer, where it breaks lines.
    Shortcut {
        sequences: ["Return", "Enter", "Ctrl+Return", "Ctrl+Enter"]
        onActivated: feedbackModel.send()
    }
}
