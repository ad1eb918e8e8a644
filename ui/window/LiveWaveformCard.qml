import QtQuick
import Norvane.Theme
import Norvane.Window

// The live waveform on the preset's card, with the soft card shadow.
Item {
    id: card

    property alias meter: waveform.meter

    implicitHeight: 34 + 24

    SoftCardShadow {
        anchors.fill: parent
        cornerRadius: 14
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ThemeManager.card
        border.width: 1
        border.color: Qt.rgba(ThemeManager.label.r, ThemeManager.label.g, ThemeManager.label.b, 0.08)
        clip: true

        LiveWaveformItem {
            id: waveform
            objectName: "waveform"
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            color: ThemeManager.accent
        }
    }
}
