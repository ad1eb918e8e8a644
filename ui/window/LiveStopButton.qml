import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Norvane.Theme
import Norvane.Window

// Stops the recording and starts its processing: a large red button, shown while the sidebar
// is hidden.
T.Button {
    id: control

    required property LivePaneModel model

    objectName: "stopButton"
    text: qsTr("Ferma e trascrivi")
    Accessible.name: text
    leftPadding: 14
    rightPadding: 14
    topPadding: 8
    bottomPadding: 8
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: control.down ? 0.7 : (control.enabled ? 1 : 0.45)
    onClicked: model.stop()

    contentItem: RowLayout {
        spacing: 6
        IconImage {
            Layout.preferredWidth: 13
            Layout.preferredHeight: 13
            name: Icons.name("stop.fill")
            color: "white"
        }
        Text {
            text: control.text
            textFormat: Text.PlainText
            font.pixelSize: Fonts.body
            font.weight: Font.DemiBold
            color: "white"
        }
    }

    background: Rectangle {
        radius: 8
        color: ThemeManager.systemRed
        border.width: 1
        border.color: Qt.darker(ThemeManager.systemRed, 1.15)
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    QuickHelp {
        text: qsTr("Anche da qualsiasi app: Ctrl+Alt+Super+R")
    }

    FocusRing {}
}
