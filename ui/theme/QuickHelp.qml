import QtQuick
import Norvane.Theme

// A hover tip for its parent, shown at once while the pointer is over it. Callers pass text
// they have translated. Centred tips stay 24 from the window's edges.
Item {
    id: help

    property string text
    property bool below: false
    property bool leading: false
    property bool trailing: false
    property bool wide: false
    // A press on the host puts the tip away until the pointer leaves: what the press opens (a
    // menu, a sheet, the print dialog) is not drawn under a tip left standing beside it.
    property bool pressedAway: false
    property bool showing: hover.hovered && !pressedAway

    readonly property Item host: parent
    property real iconCenterX: 0

    anchors.fill: parent
    z: 1

    function measure() {
        if (host)
            iconCenterX = host.mapToItem(null, host.width / 2, 0).x
    }

    // Measured when the tip shows: most hosts are never hovered, and a list makes many.
    onShowingChanged: if (showing) measure()
    onWidthChanged: if (showing) measure()

    HoverHandler {
        id: hover
        onHoveredChanged: if (!hovered) help.pressedAway = false
    }
    // Passive: the host still takes the press.
    PointHandler {
        acceptedButtons: Qt.AllButtons
        onActiveChanged: if (active) help.pressedAway = true
    }

    // The tip is built the first time it shows: most hosts are never hovered.
    Loader {
        id: tipLoader
        readonly property bool wanted: (help.showing && help.text.length > 0)
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: tipComponent
    }

    Component {
        id: tipComponent

        Item {
            id: tip
            objectName: "quickHelpTip"

            readonly property real windowWidth: help.Window.window ? help.Window.window.width : 0
            // Shown only once built, so that the first showing fades in like the later ones.
            property bool built: false

            width: label.width + 14
            height: label.height + 8
            x: help.leading ? 0
                : help.trailing ? help.width - width
                : (help.width - width) / 2 + QuickHelpGeometry.offsetX(false, windowWidth, help.iconCenterX, width)
            y: (help.below ? help.height - height : 0) + QuickHelpGeometry.offsetY(help.below, height)
            opacity: built && help.showing && help.text.length > 0 ? 1 : 0
            visible: opacity > 0

            Behavior on opacity {
                NumberAnimation { duration: 120 }
            }
            Component.onCompleted: built = true

            Repeater {
                model: 6
                Rectangle {
                    required property int index
                    readonly property real spread: (index + 1) * 8 / 6
                    x: -spread
                    y: 3 - spread
                    width: tip.width + 2 * spread
                    height: tip.height + 2 * spread
                    radius: 5 + spread
                    color: Qt.rgba(0, 0, 0, 0.28 / 12)
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 5
                color: "black"
            }

            Text {
                id: label
                x: 7
                y: 4
                width: help.wide ? 300 : implicitWidth
                text: help.text
                textFormat: Text.PlainText
                wrapMode: help.wide ? Text.Wrap : Text.NoWrap
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: Fonts.caption2
                color: "white"
            }
        }
    }
}
