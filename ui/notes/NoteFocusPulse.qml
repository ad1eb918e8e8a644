import QtQuick

// Once per appearance: the focus row scrolled to the middle of the host's scroll view, then
// its background pulsed four times and eased back.
SequentialAnimation {
    id: pulse

    required property Item notes
    required property Repeater repeater

    // The scroll view the renderer sits in: the host's, else the nearest one around it.
    function scrollView() {
        if (notes.flickable)
            return notes.flickable
        for (let p = notes.parent; p; p = p.parent) {
            if (p.contentY !== undefined && p.contentHeight !== undefined && p.flick !== undefined)
                return p
        }
        return null
    }

    function scrollToFocus() {
        const view = scrollView()
        const item = repeater.itemAt(notes.renderModel.rowOfLine(notes.focusLine))
        if (!view || !item)
            return
        const at = item.mapToItem(view.contentItem, 0, item.height / 2).y
        const top = Math.max(0, Math.min(at - view.height / 2, view.contentHeight - view.height))
        scroll.target = view
        scroll.to = top
        scroll.start()
    }

    property NumberAnimation scroll: NumberAnimation {
        property: "contentY"
        duration: 350
        easing.type: Easing.InOutQuad
    }

    PauseAnimation { duration: 250 }
    ScriptAction { script: pulse.scrollToFocus() }
    PauseAnimation { duration: 300 }
    NumberAnimation { target: pulse.notes; property: "glow"; from: 0; to: 1; duration: 420; easing.type: Easing.InOutQuad }
    NumberAnimation { target: pulse.notes; property: "glow"; to: 0; duration: 420; easing.type: Easing.InOutQuad }
    NumberAnimation { target: pulse.notes; property: "glow"; to: 1; duration: 420; easing.type: Easing.InOutQuad }
    NumberAnimation { target: pulse.notes; property: "glow"; to: 0; duration: 420; easing.type: Easing.InOutQuad }
    NumberAnimation { target: pulse.notes; property: "glow"; to: 0; duration: 350; easing.type: Easing.OutQuad }
}
