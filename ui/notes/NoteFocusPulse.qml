import QtQuick

// Once per appearance: the focus row scrolled to the middle of the scroll view it sits in,
// then its background pulsed four times and eased back.
SequentialAnimation {
    id: pulse

    required property Item notes
    required property ListView list

    // The scroll view the renderer sits in: its own, the host's, else the nearest around it.
    function scrollView() {
        if (notes.scroller)
            return notes.scroller
        for (let p = notes.parent; p; p = p.parent) {
            if (p.contentY !== undefined && p.contentHeight !== undefined && p.flick !== undefined)
                return p
        }
        return null
    }

    function scrollToFocus() {
        const row = notes.renderModel.rowOfLine(notes.focusLine)
        const view = scrollView()
        if (!view || row < 0)
            return
        let top = 0
        if (view === list) {
            // Only the rows in view are made: the list finds where the row lands, then eases there.
            const from = list.contentY
            list.positionViewAtIndex(row, ListView.Center)
            top = list.contentY
            list.contentY = from
        } else {
            const item = list.itemAtIndex(row)
            if (!item)
                return
            const at = item.mapToItem(view.contentItem, 0, item.height / 2).y
            top = Math.max(0, Math.min(at - view.height / 2, view.contentHeight - view.height))
        }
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
