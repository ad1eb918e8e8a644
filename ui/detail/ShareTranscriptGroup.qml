import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Detail

// Whether the web page carries the transcript too: the choice is kept, and takes effect at the
// next publication.
ColumnLayout {
    id: group

    required property MeetingDetailViewModel model

    spacing: 8

    Switch {
        objectName: "shareTranscriptToggle"
        text: qsTr("Includi anche la trascrizione")
        font.pixelSize: Fonts.callout
        palette.windowText: ThemeManager.ink
        palette.dark: ThemeManager.accent
        checked: group.model.sharing.shareIncludeTranscript
        onToggled: group.model.sharing.shareIncludeTranscript = checked
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: ThemeManager.secondaryLabel
        text: group.model.sharing.published
              ? qsTr("Chi apre il link troverà due schede: «Riassunto» e «Trascrizione». Serve «Aggiorna» perché il cambio abbia effetto.")
              : qsTr("Chi apre il link troverà due schede: «Riassunto» e «Trascrizione».")
    }
    Text {
        objectName: "shareTranscriptUnknown"
        Layout.fillWidth: true
        visible: group.model.sharing.shareTranscriptUnknown
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.caption
        color: "#ff9500"
        text: qsTr("Non si sa se la pagina già pubblicata contenga la trascrizione: è stata creata da una versione precedente. Un «Aggiorna contenuto pubblicato» la allinea a questo interruttore.")
    }
    Rectangle {
        Layout.fillWidth: true
        height: 1
        color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.1)
    }
}
