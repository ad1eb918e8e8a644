import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// "Show the older ones too", counting the older meetings, in the accent colour.
AbstractButton {
    id: button

    property int count

    objectName: "showOlderButton"
    topPadding: 4
    text: qsTr("Mostra anche le più vecchie (%1)").arg(count)
    Accessible.name: text

    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    contentItem: Row {
        spacing: 6

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            name: Icons.name("clock.arrow.circlepath")
            color: ThemeManager.accent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            color: ThemeManager.accent
            font.pixelSize: Fonts.callout * ThemeManager.textScale
        }
    }

    background: Item {}

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
