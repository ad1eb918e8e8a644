import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// What the history sheet shows while no version of the note was kept.
Item {
    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8

        IconImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28
            name: Icons.name("clock.arrow.circlepath")
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.26)
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Nessuna versione precedente, per ora.")
            font.pixelSize: Fonts.body
            color: ThemeManager.secondaryLabel
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Norvane tiene da parte la nota ogni volta che l'AI la rigenera o che la modifichi.")
            font.pixelSize: Fonts.caption
            // Fainter than the line above, yet readable: at a quarter of the ink it was not.
            color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.5)
            wrapMode: Text.Wrap
        }
    }
}
