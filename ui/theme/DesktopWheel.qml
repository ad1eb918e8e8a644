import QtQuick
import Norvane.Theme

// Mouse-wheel scrolling of a Flickable by the desktop's step: its lines per notch
// (Qt.styleHints.wheelScrollLines) of 20 px each, as the desktop's own lists scroll; a
// touchpad's pixel distances as they come. The flickable leaves the wheel to it (interactive
// false), so one notch scrolls once.
WheelHandler {
    id: wheel

    property Flickable flickable
    readonly property real notch: Qt.styleHints.wheelScrollLines * 20

    // After each move the wheel made.
    signal scrolled()

    target: null
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    onWheel: (event) => {
        const f = wheel.flickable
        if (!f)
            return
        const fine = event.device.type === PointerDevice.TouchPad && event.pixelDelta.y !== 0
        const step = fine ? event.pixelDelta.y : event.angleDelta.y / 120 * wheel.notch
        // The margins are part of the way: a list's top margin is above its first row.
        PageScroll.by(f, -step)
        wheel.scrolled()
    }
}
