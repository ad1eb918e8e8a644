import QtQuick
import QtQuick.Controls
import Norvane.Theme

// A selected meeting the store does not hold.
Item {
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        IconLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            icon.name: Icons.name("mic.circle")
            icon.width: 64
            icon.height: 64
            icon.color: ThemeManager.secondaryLabel
            opacity: 0.6
        }

        Text {
            objectName: "emptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: ThemeManager.secondaryLabel
            font.pixelSize: 13
            text: qsTr("Seleziona un incontro o vai sulla Home.")
        }
    }
}
