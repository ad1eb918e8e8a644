import QtQuick
import QtQuick.Controls
import Norvane.Theme

// The main window until the window's own views arrive.
ApplicationWindow {
    id: window

    required property string storageRoot

    title: "Norvane"
    width: 820
    height: 700
    minimumWidth: 560
    minimumHeight: 440
    visible: true
    color: ThemeManager.background

    ReadingColumn {
        anchors.left: parent.left
        anchors.right: parent.right

        Column {
            width: parent.width
            spacing: 8

            Text {
                text: qsTr("Archivio delle registrazioni")
                font.pixelSize: Fonts.headline
                font.weight: Font.DemiBold
                color: ThemeManager.ink
            }
            Text {
                width: parent.width
                text: window.storageRoot
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: Fonts.body
                color: ThemeManager.secondaryLabel
            }
        }
    }
}
