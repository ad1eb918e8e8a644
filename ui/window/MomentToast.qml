import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme
import Norvane.Window

// A marked moment, told over the page for a moment and a half: a pill in the ink colour, so
// that it stands out from the white notes field it floats over.
Rectangle {
    id: toast

    objectName: "momentToast"
    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 16
    radius: height / 2
    color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.92)
    opacity: feedback.shown ? 1 : 0
    visible: opacity > 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Behavior on opacity {
        NumberAnimation { duration: 180 }
    }

    SoftCardShadow {
        anchors.fill: parent
        z: -1
        cornerRadius: toast.radius
    }

    MomentFeedback {
        id: feedback
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            name: Icons.name("bookmark.fill")
            color: ThemeManager.accent
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: feedback.text
            textFormat: Text.PlainText
            font.pixelSize: Fonts.callout
            font.weight: Font.Medium
            color: ThemeManager.card
        }
    }
}
