import QtQuick
import QtQuick.Layouts
import Norvane.Theme

// What an AI control says before it is pressed when no provider with a key is set: its own
// text and the way to the AI settings.
ColumnLayout {
    id: hint

    property string text: ""

    spacing: 8

    Text {
        Layout.fillWidth: true
        text: hint.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.body
        color: ThemeManager.secondaryLabel
    }
    SoftButton {
        objectName: "aiKeyNeededSettings"
        text: qsTr("Apri le impostazioni AI")
        onClicked: SettingsLink.open("ai")
    }
}
