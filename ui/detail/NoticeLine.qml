import QtQuick
import QtQuick.Controls.impl
import Norvane.Theme

// The page's short notice: orange with a warning for a failure ("non rius…"), else green.
Item {
    id: line

    property string text: ""
    readonly property bool failure: text.indexOf("non rius") >= 0
    property string shown: ""

    implicitHeight: shown.length > 0 ? label.implicitHeight : 0
    visible: implicitHeight > 0
    opacity: text.length > 0 ? 1 : 0
    onTextChanged: if (text.length > 0) shown = text

    Behavior on opacity {
        NumberAnimation { duration: 200; onRunningChanged: if (!running && line.text.length === 0) line.shown = "" }
    }

    IconLabel {
        id: label
        spacing: 5
        icon.name: Icons.name(line.failure ? "exclamationmark.triangle.fill" : "checkmark.circle.fill")
        icon.width: 12
        icon.height: 12
        icon.color: line.failure ? "#ff9500" : "#28a745"
        text: line.shown
        font.pixelSize: Fonts.caption
        color: line.failure ? "#ff9500" : "#28a745"
    }
}
