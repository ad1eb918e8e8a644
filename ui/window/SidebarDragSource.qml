import QtQuick

// Starts a drag of plain text from its area: a meeting id or a project payload, the same
// text another application would drop.
Item {
    id: source

    property string payload
    // Sets `payload` and the window's drag state, before the drag leaves.
    signal started()

    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.MoveAction
    Drag.proposedAction: Qt.MoveAction
    Drag.mimeData: ({ "text/plain": source.payload })
    Drag.onDragFinished: source.Drag.active = false

    DragHandler {
        id: dragger
        target: null
        enabled: source.enabled
        onActiveChanged: {
            if (active) {
                source.started()
                source.Drag.active = true
            }
        }
    }
}
