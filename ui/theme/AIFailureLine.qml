import QtQuick
import QtQuick.Layouts
import Norvane.Theme

// A failed AI request, shown where it was asked: the text that says what happened and what to
// do, "Riprova", and the way to the AI settings when the key, the provider or the model must
// change first. remedy: 0 none, 1 retry, 2 settings (then retry).
ColumnLayout {
    id: line

    property string text: ""
    property int remedy: 0

    signal retry()

    visible: text.length > 0
    spacing: 6

    Text {
        objectName: "aiFailureText"
        Layout.fillWidth: true
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Fonts.callout
        color: ThemeManager.systemRed
    }
    RowLayout {
        visible: line.remedy > 0
        spacing: 8
        SoftButton {
            objectName: "aiFailureSettings"
            visible: line.remedy === 2
            prominent: true
            text: qsTr("Apri le impostazioni AI")
            onClicked: SettingsLink.open("ai")
        }
        SoftButton {
            objectName: "aiFailureRetry"
            visible: line.remedy > 0
            prominent: line.remedy === 1
            text: qsTr("Riprova")
            onClicked: line.retry()
        }
    }
}
