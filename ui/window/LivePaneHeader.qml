import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import Norvane.Theme
import Norvane.Window

// The pane's header: the phase indicator and title, the elapsed time, pause and stop.
RowLayout {
    id: header

    required property LivePaneModel model

    spacing: 8

    Rectangle {
        objectName: "recordingDot"
        visible: header.model.showsDot
        Layout.preferredWidth: 9
        Layout.preferredHeight: 9
        radius: 4.5
        color: ThemeManager.systemRed
    }

    IconImage {
        objectName: "phaseSymbol"
        visible: !header.model.showsDot && header.model.phaseSymbol.length > 0
        Layout.preferredWidth: 18
        Layout.preferredHeight: 18
        name: header.model.phaseSymbol.length > 0 ? Icons.name(header.model.phaseSymbol) : ""
        color: header.model.phaseSymbolAccent ? ThemeManager.accent : ThemeManager.secondaryLabel
    }

    Text {
        objectName: "phaseTitle"
        text: header.model.title
        textFormat: Text.PlainText
        font.family: "Noto Serif"
        font.pixelSize: Fonts.title2
        font.bold: true
        color: ThemeManager.ink
    }

    Rectangle {
        objectName: "elapsed"
        visible: header.model.showsTime
        implicitWidth: time.implicitWidth + 16
        implicitHeight: time.implicitHeight + 2
        radius: height / 2
        color: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.06)

        Text {
            id: time
            anchors.centerIn: parent
            text: header.model.timeText
            textFormat: Text.PlainText
            font.pixelSize: Fonts.title3
            color: ThemeManager.secondaryLabel
        }
    }

    LivePauseButton {
        visible: header.model.showsPause
        model: header.model
    }

    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 12
    }

    LiveStopButton {
        visible: header.model.showsStop
        enabled: header.model.stopEnabled
        model: header.model
    }
}
