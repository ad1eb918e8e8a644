import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// The one banner over the AI note: notes being written, personal notes changed, note cut
// short, or a shared copy out of date.
Rectangle {
    id: banner

    required property MeetingDetailViewModel model
    // 0 none, 1 notes being written, 2 personal notes changed, 3 cut short, 4 shared copy stale.
    readonly property int kind: model.aiBanner
    readonly property bool progress: kind === 1

    visible: kind !== 0
    implicitHeight: row.implicitHeight + (progress ? 20 : 22)
    implicitWidth: row.implicitWidth + (progress ? 24 : 28)
    radius: 10
    color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, progress ? 0.14 : 0.12)
    border.width: 1
    border.color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b, progress ? 0.3 : 0.25)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: banner.progress ? 12 : 14
        anchors.rightMargin: anchors.leftMargin
        spacing: 10

        BusyIndicator {
            visible: banner.progress
            running: visible
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        IconImage {
            visible: !banner.progress
            name: banner.kind >= 2 ? Icons.name(["arrow.clockwise", "exclamationmark.triangle", "globe"][banner.kind - 2]) : ""
            sourceSize: Qt.size(16, 16)
            color: ThemeManager.accent
        }
        Text {
            objectName: "aiBannerText"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.callout
            color: ThemeManager.ink
            text: [
                "",
                qsTr("Sto leggendo l'incontro e scrivendo il riassunto…"),
                qsTr("Hai modificato le tue note. Rigenera per integrarle nel riassunto."),
                qsTr("Il riassunto si interrompe prima della fine della registrazione."),
                qsTr("Hai modificato la nota. La versione condivisa online è più vecchia.")
            ][banner.kind]
        }
        SoftButton {
            objectName: "aiBannerCancel"
            visible: banner.progress
            text: qsTr("Annulla")
            onClicked: banner.model.cancelNote()
        }
        Button {
            objectName: "aiBannerButton"
            visible: banner.kind === 2 || banner.kind === 3
            highlighted: true
            text: qsTr("Rigenera")
            onClicked: banner.model.regeneration.regenerateShown()
        }
        Button {
            objectName: "aiBannerShareButton"
            visible: banner.kind === 4
            enabled: !banner.model.sharing.working
            highlighted: true
            text: qsTr("Aggiorna versione condivisa")
            onClicked: banner.model.sharing.publish(banner.model.savedAINote)
        }
    }
}
