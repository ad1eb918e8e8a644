import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Norvane.Theme

// A to-do's hover button: an icon with its tooltip, shown and enabled only on the row under
// the pointer, but always keeping its place so the row does not shift. The button itself is
// made only while it shows: a note has three per to-do, and the tip of a button that went
// with its row cannot stay painted over another row.
Item {
    id: slot

    property real textScale: 1
    property string symbol
    property string help
    property color tint: Qt.rgba(ThemeManager.ink.r, ThemeManager.ink.g, ThemeManager.ink.b, 0.35)
    property bool shown: true

    signal clicked()

    implicitWidth: 12 * textScale + 4
    implicitHeight: 12 * textScale + 4
    baselineOffset: Math.round(height / 2 + 4.5 * textScale)
    opacity: shown ? 1 : 0
    enabled: shown

    Loader {
        anchors.fill: parent
        active: slot.shown
        sourceComponent: AbstractButton {
            id: button
            objectName: slot.objectName.length > 0 ? slot.objectName + "Control" : ""
            padding: 2
            // Hover goes on to the row, which the renderer tracks; the tip has its own handler.
            hoverEnabled: false
            Accessible.name: slot.help
            onClicked: slot.clicked()

            contentItem: IconImage {
                width: 12 * slot.textScale
                height: width
                sourceSize.width: 12 * slot.textScale
                sourceSize.height: 12 * slot.textScale
                name: Icons.name(slot.symbol)
                color: slot.tint
            }

            background: Item {}

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            QuickHelp {
                text: slot.help
            }

            FocusRing {}
        }
    }
}
