import QtQuick
import Norvane.Theme

// An overlay scroll bar for `flickable`, placed over it as a sibling: a thin accent knob that
// shows while scrolling or hovering and fades 1.1 s after. Vertical only. The knob can be
// dragged, and a press on its track above or below it takes the knob there.
Item {
    id: bar

    required property Flickable flickable

    anchors.fill: flickable

    ThemedScrollBarModel {
        id: model
        trackHeight: bar.height
        hovering: hover.hovered || track.pressed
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

    // The strip along the right edge that takes the knob: narrow, so that the content beside it
    // keeps its clicks, and only where there is something to scroll.
    MouseArea {
        id: track
        objectName: "scrollBarTrack"
        visible: model.scrollable
        x: bar.width - width
        width: 12
        height: bar.height
        preventStealing: true
        cursorShape: Qt.ArrowCursor

        property real grab: 0

        function follow(y) {
            PageScroll.toProgress(bar.flickable, model.progressAt(y - grab))
        }
        onPressed: (mouse) => {
            const onKnob = mouse.y >= knob.y && mouse.y <= knob.y + knob.height
            grab = onKnob ? mouse.y - knob.y : knob.height / 2
            if (!onKnob)
                follow(mouse.y)
        }
        onPositionChanged: (mouse) => follow(mouse.y)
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
