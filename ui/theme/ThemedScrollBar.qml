import QtQuick
import Norvane.Theme

// An overlay scroll bar for `flickable`, placed over it as a sibling: a thin accent knob that
// shows while scrolling or hovering and fades 1.1 s after. Vertical only.
Item {
    id: bar

    required property Flickable flickable

    anchors.fill: flickable

    ThemedScrollBarModel {
        id: model
        trackHeight: bar.height
        hovering: hover.hovered
    }

    function update() {
        model.setMetrics(flickable.contentY - flickable.originY, flickable.contentHeight, flickable.height)
    }

    Connections {
        target: bar.flickable
        function onContentYChanged() { bar.update() }
        function onContentHeightChanged() { bar.update() }
        function onHeightChanged() { bar.update() }
    }
    Component.onCompleted: update()

    HoverHandler {
        id: hover
    }

    Rectangle {
        id: knob
        visible: model.scrollable
        width: 4
        radius: 2
        height: model.knobHeight
        x: bar.width - width - 3
        y: model.knobY
        color: Qt.rgba(ThemeManager.accent.r, ThemeManager.accent.g, ThemeManager.accent.b,
                       model.hovering ? 0.44 : 0.26)
        opacity: model.shown ? 1 : 0

        Behavior on opacity {
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
        Behavior on color {
            ColorAnimation { duration: 180; easing.type: Easing.OutCubic }
        }
    }
}
