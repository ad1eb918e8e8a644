import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Norvane.Theme
import Norvane.Window

// The recorder's status line, after a small spinner while transcribing or writing the note.
RowLayout {
    id: row

    required property LivePaneModel model

    spacing: 8

    Shape {
        objectName: "statusSpinner"
        visible: row.model.showsSpinner
        Layout.preferredWidth: 14
        Layout.preferredHeight: 14
        ShapePath {
            strokeWidth: 2
            strokeColor: ThemeManager.secondaryLabel
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: 7
            startY: 1
            PathArc { x: 1; y: 7; radiusX: 6; radiusY: 6; useLargeArc: true }
        }
        RotationAnimator on rotation {
            running: row.model.showsSpinner
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }

    Text {
        objectName: "statusLine"
        Layout.fillWidth: true
        text: row.model.status
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: Fonts.body
        color: ThemeManager.secondaryLabel
    }
}
