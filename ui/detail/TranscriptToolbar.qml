import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// Above a transcript: the raw/formatted picker, the AI format button with its progress, the
// hint while a run goes on and the last run's error.
ColumnLayout {
    id: bar

    required property MeetingDetailViewModel model

    spacing: 10
    z: 1

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        PillSelector {
            objectName: "formatPicker"
            visible: bar.model.transcript.offersFormatPicker
            options: [{ value: true, label: qsTr("Formattata") }, { value: false, label: qsTr("Grezza") }]
            selection: bar.model.transcript.showFormatted
            onActivated: (value) => bar.model.transcript.showFormatted = value
            QuickHelp {
                text: qsTr("«Grezza» ha i timestamp cliccabili e segue l'audio; «Formattata» è prosa continua ripulita, senza timecode.")
                below: true
                wide: true
            }
        }
        Item { Layout.fillWidth: true }
        SoftButton {
            objectName: "formatCancel"
            visible: bar.model.transcript.formattingThis
            text: qsTr("Annulla")
            onClicked: bar.model.transcript.cancelFormat()
        }
        SoftButton {
            objectName: "formatButton"
            visible: bar.model.transcript.offersFormat
            enabled: bar.model.transcript.formatEnabled
            prominent: false
            text: bar.model.transcript.formatLabel
            icon.name: bar.model.transcript.formattingThis ? "" : Icons.name("text.alignleft")
            icon.color: ThemeManager.accent
            onClicked: bar.model.transcript.formatTranscript()
            BusyIndicator {
                anchors.left: parent.left
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                visible: bar.model.transcript.formattingThis
                running: visible
            }
            leftPadding: bar.model.transcript.formattingThis ? 26 : 12
            QuickHelp {
                text: qsTr("Ripulisce e impagina la trascrizione (punteggiatura e paragrafi) senza riassumerla. Ideale per interviste, poi esportabile in Word.")
                below: true
                wide: true
            }
        }
    }
    Text {
        objectName: "formatHint"
        Layout.fillWidth: true
        visible: text.length > 0
        text: bar.model.transcript.formatHint
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.secondaryLabel
    }
    Text {
        objectName: "formatError"
        Layout.fillWidth: true
        visible: text.length > 0
        text: bar.model.transcript.formatError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: ThemeManager.systemRed
    }
}
