import QtQuick

// A thin handle on a column's edge; reports how far it was dragged.
Item {
    id: handle

    signal dragged(real delta)

    width: 6

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.SplitHCursor
        property real startX: 0
        onPressed: mouse => startX = mouse.x
        onPositionChanged: mouse => handle.dragged(mouse.x - startX)
    }
}
