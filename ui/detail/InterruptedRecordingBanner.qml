import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The banner of a recording that ended without its audio being put together (the application
// closed during the call): complete it from the tracks on disk.
Rectangle {
    id: banner

    required property MeetingDetailViewModel model

    implicitHeight: row.implicitHeight + 24
    radius: 10
    color: Qt.rgba(1, 0.58, 0, 0.1)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        IconImage {
            name: Icons.name("exclamationmark.triangle.fill")
            sourceSize: Qt.size(18, 18)
            color: "#ff9500"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: qsTr("Registrazione interrotta")
                font.pixelSize: Fonts.callout
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Una registrazione precedente non è stata completata (forse l'app si è chiusa). Vuoi completarla generando trascrizione e note dall'audio già salvato?")
                wrapMode: Text.Wrap
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
            }
        }
        SoftButton {
            objectName: "recoverButton"
            text: qsTr("Completa")
            prominent: true
            enabled: !banner.model.recorderBusy
            onClicked: banner.model.recoverRecording()
        }
    }
}
