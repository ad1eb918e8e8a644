import QtQuick

// A page's reading column: padded 30 left and right and 32 above and below, at most
// `maxWidth` wide (padding included), centred in a wider parent and flush with its top.
Item {
    id: root

    property real maxWidth: 880
    default property alias content: body.data
    readonly property real columnWidth: Math.min(maxWidth, width)

    implicitHeight: body.implicitHeight + 64

    Item {
        id: body
        x: (root.width - root.columnWidth) / 2 + 30
        y: 32
        width: root.columnWidth - 60
        implicitHeight: childrenRect.height
        height: implicitHeight
    }
}
