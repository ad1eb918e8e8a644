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

    // The pointer over the view, seen from the flickable itself: a handler on this overlay would
    // be the first item hover reaches, and Qt Quick then hands it to nothing below, so the
    // content's buttons, tips and pointers would never see the pointer.
    HoverHandler {
        id: hover
        parent: bar.flickable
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
