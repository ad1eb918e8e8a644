import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// The page's short notice: orange with a warning for a failure, else green. A failure may
// carry a server's own words: they are shown as plain text.
Item {
    id: line

    property string text: ""
    property bool failure: false
    property string shown: ""
    // What the fading notice still shows once the model has cleared it.
    property bool shownFailure: false
    readonly property color tint: shownFailure ? "#ff9500" : "#28a745"

    implicitHeight: shown.length > 0 ? label.implicitHeight : 0
    visible: implicitHeight > 0
    opacity: text.length > 0 ? 1 : 0
    onTextChanged: if (text.length > 0) { shown = text; shownFailure = failure }
    onFailureChanged: if (text.length > 0) shownFailure = failure

    Behavior on opacity {
        NumberAnimation { duration: 200; onRunningChanged: if (!running && line.text.length === 0) line.shown = "" }
    }

    Row {
        spacing: 5
        width: parent.width

        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            name: Icons.name(line.shownFailure ? "exclamationmark.triangle.fill" : "checkmark.circle.fill")
            sourceSize: Qt.size(12, 12)
            color: line.tint
        }
        Text {
            id: label
            objectName: "noticeText"
            width: parent.width - 17
            text: line.shown
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Fonts.caption
            color: line.tint
        }
    }
}
