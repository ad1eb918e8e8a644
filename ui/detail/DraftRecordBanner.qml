import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The banner of a prepared note without a recording: join the call when its link is known,
// start recording into it.
Rectangle {
    id: banner

    required property MeetingDetailViewModel model
    // The window's call joiner; without one there is no "Entra".
    property var joiner: null

    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, 0.25)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 12
        anchors.bottomMargin: 12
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
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Fonts.callout
                color: ThemeManager.ink
            }
            Text {
                objectName: "liveSessionLine"
                visible: banner.model.liveSession
                text: qsTr("Una registrazione è già in corso.")
                font.pixelSize: Fonts.caption
                color: ThemeManager.secondaryLabel
            }
        }
        SoftButton {
            objectName: "joinButton"
            visible: banner.joiner !== null && banner.model.meetingCallURL.length > 0
            text: qsTr("Entra")
            icon.name: Icons.name("video")
            enabled: !banner.model.recorderBusy
            topPadding: 8
            bottomPadding: 8
            onClicked: banner.joiner.join(banner.model.meetingCallURL, banner.model.autoRecordEnabled,
                                          () => banner.model.recordIntoMeeting(), undefined)
        }
        SoftButton {
            objectName: "recordButton"
            text: qsTr("Avvia registrazione")
            icon.name: Icons.name("record.circle")
            prominent: true
            enabled: !banner.model.recorderBusy
            topPadding: 8
            bottomPadding: 8
            onClicked: banner.model.recordIntoMeeting()
        }
    }
}
