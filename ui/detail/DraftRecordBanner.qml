import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The banner of a prepared note without a recording: start recording into it.
Rectangle {
    id: banner

    required property MeetingDetailViewModel model

    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.08)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        IconImage {
            name: Icons.name("mic.circle.fill")
            sourceSize: Qt.size(18, 18)
            color: ThemeManager.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: qsTr("Nota pronta. Scrivi qui gli appunti e avvia quando inizia la call.")
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.callout
                color: ThemeManager.ink
            }
            Text {
                visible: banner.model.liveSession
                text: qsTr("Una registrazione è già in corso.")
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
            }
        }
        SoftButton {
            objectName: "recordButton"
            text: qsTr("Avvia registrazione")
            icon.name: Icons.name("record.circle")
            prominent: true
            enabled: !banner.model.recorderBusy
            onClicked: banner.model.recordIntoMeeting()
        }
    }
}
